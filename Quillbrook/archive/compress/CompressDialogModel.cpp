/*
 * Holds the choices of the compression dialog, checks them and turns them into values a job can
 * use. The constructor fills them from the item paths and the remembered settings, and the setters
 * emit changed() only when a value really changes. Call validationMessage() before relying on
 * splitBytes(): the latter returns nothing both when splitting is off and when the part size is
 * unusable. saveDefaults() stores the format, method and split choices, but not the name, folder
 * or password.
 */
#include "CompressDialogModel.h"

#include "Engines.h"
#include "Loc.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>

namespace qb {
namespace {

// Binary units: 1024 squared and 1024 cubed.
constexpr double kMegabyte = 1048576.0;
constexpr double kGigabyte = 1073741824.0;

// Line breaks are not in this category, so trimmedName() leaves them; a no-break space is, and
// goes.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The part size in bytes before it is checked: may be below the minimum, infinite or too large.
double partBytes(double value, int unit)
{
    // Unit 1 means gigabytes and any other number megabytes, so an odd stored unit still gives a
    // size: 1.5 with unit 1 is 1610612736 bytes.
    return value * (unit == 1 ? kGigabyte : kMegabyte);
}

QString withoutTrailingSlash(QString path)
{
    // Stops at one character so that the root "/" stays; "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The bound is strict because 2^63 is one more than a qint64 holds, and converting such a double
// is undefined. Negative values are not tested: callers have already required a value above 0.
bool fitsInt64(double bytes)
{
    return std::isfinite(bytes) && bytes < 9223372036854775808.0; // 2^63
}

} // namespace

CompressDialogModel::CompressDialogModel(const QStringList &paths, std::optional<ArchiveFormat> format,
                                         AppSettings &settings, Engines &engines, QObject *parent)
    : QObject(parent)
    , m_paths(paths)
    , m_settings(settings)
    , m_engines(engines)
{
    using Key = AppSettings::Key;
    // With its trailing slash, "/home/u/Docs/" would give the folder itself as destination;
    // without it, the result is its parent "/home/u". proposedName() needs this value, so it is
    // set first.
    m_destination = paths.isEmpty() ? QDir::homePath() : QFileInfo(withoutTrailingSlash(paths.first())).absolutePath();
    m_name = proposedName(paths, m_destination);
    const std::optional<ArchiveFormat> remembered = archiveFormatFromRaw(settings.value<QString>(Key::dnArchiveFormat));
    // The format asked for wins over the remembered one, and zip stands in when neither is given.
    m_format = format.value_or(remembered.value_or(ArchiveFormat::zip));
    if (!isFormatAvailable(m_format))
        m_format = ArchiveFormat::zip;
    const qint64 method = settings.value<qint64>(Key::dnArchiveMethod);
    // A stored number outside 0 to 5 is not cast to the enum; 7, say, gives normal.
    m_method = method >= 0 && method <= 5 ? CompressMethod(method) : CompressMethod::normal;
    m_splitOn = settings.value<bool>(Key::dnArchiveSplitOn);
    m_splitValue = settings.value<double>(Key::dnArchiveSplitValue);
    // Clamped before narrowing: 4294967297 could otherwise wrap to 1 and turn into gigabytes.
    m_splitUnit = int(std::clamp<qint64>(settings.value<qint64>(Key::dnArchiveSplitUnit), INT_MIN, INT_MAX));
}

// One item lends its own name; several take the name of the destination folder, or a general word
// when that folder is the root and has no name.
QString CompressDialogModel::proposedName(const QStringList &paths, const QString &destination)
{
    if (paths.size() == 1) {
        const bool folder = paths.first().endsWith(QLatin1Char('/')) || QFileInfo(paths.first()).isDir();
        const QString path = withoutTrailingSlash(paths.first());
        const QString last = path.section(QLatin1Char('/'), -1);
        // A folder keeps its dots: "v1.2" is not cut to "v1".
        if (folder)
            return last;
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        // Only the last extension goes, so "a.tar.gz" gives "a.tar". A dot at position 0 starts a
        // hidden file's name, and ".profile" stays whole.
        return dot > 0 ? last.left(dot) : last;
    }
    const QString last = QFileInfo(destination).fileName();
    if (last.isEmpty() || last == QLatin1String("/"))
        return localized(QStringLiteral("Lưu trữ"));
    return last;
}

QString CompressDialogModel::trimmedName(const QString &name)
{
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && isHorizontalSpace(name[start]))
        ++start;
    while (end > start && isHorizontalSpace(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

bool CompressDialogModel::takesPassword(ArchiveFormat format)
{
    return format == ArchiveFormat::zip || format == ArchiveFormat::sevenZip || format == ArchiveFormat::rar
        || format == ArchiveFormat::dmg;
}

bool CompressDialogModel::isFormatAvailable(ArchiveFormat format) const
{
    // Takes a new snapshot at each call, so the answer follows later tool detection.
    return isAvailable(format, m_engines.snapshot());
}

// The field is set before the signal, so a slot reads the new value. Equal values stay silent,
// which keeps a view that writes back from its slot from looping.
template<typename T> void CompressDialogModel::assign(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void CompressDialogModel::setName(const QString &name)
{
    assign(m_name, name);
}
void CompressDialogModel::setDestination(const QString &folder)
{
    assign(m_destination, folder);
}
void CompressDialogModel::setFormat(ArchiveFormat format)
{
    assign(m_format, format);
}
void CompressDialogModel::setMethod(CompressMethod method)
{
    assign(m_method, method);
}
void CompressDialogModel::setSplitOn(bool on)
{
    assign(m_splitOn, on);
}
void CompressDialogModel::setSplitValue(double value)
{
    // NaN never equals itself: compare the bits so a repeated NaN is no change.
    if (std::isnan(value) && std::isnan(m_splitValue))
        return;
    assign(m_splitValue, value);
}
void CompressDialogModel::setSplitUnit(int unit)
{
    assign(m_splitUnit, unit);
}
void CompressDialogModel::setPasswordOn(bool on)
{
    assign(m_passwordOn, on);
}
void CompressDialogModel::setPassword(const QString &password)
{
    assign(m_password, password);
}
void CompressDialogModel::setConfirm(const QString &confirm)
{
    assign(m_confirm, confirm);
}
void CompressDialogModel::setShowPassword(bool show)
{
    assign(m_showPassword, show);
}
void CompressDialogModel::setEncryptNames(bool encrypt)
{
    assign(m_encryptNames, encrypt);
}

std::optional<qint64> CompressDialogModel::splitBytes() const
{
    // Written as "not above 0" so that NaN is turned away too. The minimum part size is checked in
    // validationMessage() alone.
    if (!m_splitOn || m_format == ArchiveFormat::dmg || !(m_splitValue > 0))
        return std::nullopt;
    const double bytes = partBytes(m_splitValue, m_splitUnit);
    if (!fitsInt64(bytes))
        return std::nullopt;
    return qint64(bytes); // truncated toward zero
}

// A password typed earlier stays in the model when the format changes to one that takes none, but
// is not handed on.
std::optional<QString> CompressDialogModel::effectivePassword() const
{
    if (m_passwordOn && takesPassword(m_format) && !m_password.isEmpty())
        return m_password;
    return std::nullopt;
}

// Returns the first problem found, or nothing when the choices can be used. Split and password
// fields are checked only when they apply, so leftovers in a switched-off option do not block the
// dialog.
std::optional<QString> CompressDialogModel::validationMessage() const
{
    if (trimmedName(m_name).isEmpty())
        return localized(QStringLiteral("Hãy nhập tên file nén"));
    if (!isFormatAvailable(m_format))
        return localized(QStringLiteral("Định dạng này chưa dùng được – hãy cài công cụ tương ứng"));
    if (m_splitOn && m_format != ArchiveFormat::dmg) {
        if (!(m_splitValue > 0))
            return localized(QStringLiteral("Dung lượng mỗi phần phải lớn hơn 0"));
        // The range test must precede the cast below. The size is cut to whole bytes as in
        // splitBytes(): 0.05 megabytes is 52428.8, compared as 52428.
        const double bytes = partBytes(m_splitValue, m_splitUnit);
        if (!fitsInt64(bytes))
            return localized(QStringLiteral("Dung lượng mỗi phần quá lớn"));
        if (qint64(bytes) < kMinimumPartBytes)
            return localized(QStringLiteral("Mỗi phần phải từ 64 KB trở lên"));
    }
    if (m_passwordOn && takesPassword(m_format)) {
        if (m_password.isEmpty())
            return localized(QStringLiteral("Hãy nhập mật khẩu"));
        // Compared in composed form, so an accented letter typed as one character matches the same
        // letter typed as base and combining mark. effectivePassword() still returns the text as
        // entered.
        if (m_password.normalized(QString::NormalizationForm_C) != m_confirm.normalized(QString::NormalizationForm_C))
            return localized(QStringLiteral("Hai lần nhập mật khẩu chưa khớp"));
    }
    return std::nullopt;
}

// Writes the five settings the constructor reads, in the forms it expects. The split value and
// unit are stored even while splitting is off, so they are back when it is next switched on.
void CompressDialogModel::saveDefaults()
{
    using Key = AppSettings::Key;
    m_settings.setValue(Key::dnArchiveFormat, rawValue(m_format));
    m_settings.setValue(Key::dnArchiveMethod, qint64(rawValue(m_method)));
    m_settings.setValue(Key::dnArchiveSplitOn, m_splitOn);
    m_settings.setValue(Key::dnArchiveSplitValue, m_splitValue);
    m_settings.setValue(Key::dnArchiveSplitUnit, qint64(m_splitUnit));
}

} // namespace qb

#include "moc_CompressDialogModel.cpp"
