/*
 * Keeps the feature settings in memory, one typed value per key, backed by a DefaultsStore. The
 * constructor walks the sorted table once and puts each stored value that passes the checks, or
 * else the row's default, into m_values at the index of its key. Later reads come from m_values
 * alone, while `setValue` converts, checks, updates the memory, writes to the store and signals,
 * in that order. Loading and setting share `isAllowed`, so both accept the same values. Keys serve
 * as indexes into the table and m_values, so the rows must cover them without a gap.
 */
#include "AppSettings.h"

#include "DefaultsStore.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qb {

using Key = AppSettings::Key;
using Type = AppSettings::Type;

namespace {

// The settings. A new setting is a key and its row here; names and defaults never change once
// released, or existing settings files read differently.
QList<AppSettings::Row> makeTable()
{
    // clang-format off
    QList<AppSettings::Row> rows{
        {Key::qsTypeInFinder,        "qs.typeInFinder",        Type::boolean,  true},
        {Key::qsIncludeSubfolders,   "qs.includeSubfolders",   Type::boolean,  true},
        {Key::qsSyncFinderSelection, "qs.syncFinderSelection", Type::boolean,  true},
        {Key::qsFinderFollowsPanel,  "qs.finderFollows",       Type::boolean,  true},
        {Key::qsPanelFollowsFinder,  "qs.followFinder",        Type::boolean,  true},
        {Key::qsStartLocation,       "qs.startLocation",       Type::choice,   qint64(QSStartLocation::finder), 3},
        {Key::qsMaxResults,          "qs.maxResults",          Type::integer,  qint64(300)},
        {Key::qsAutoRescanHours,     "qs.autoRescanHours",     Type::integer,  qint64(6)},
        {Key::tlPreviewEnabled,      "tl.previewEnabled",      Type::boolean,  true},
        {Key::tlSwitcherEnabled,     "tl.switcherEnabled",     Type::boolean,  true},
        {Key::tlPeekEnabled,         "tl.peekEnabled",         Type::boolean,  true},
        {Key::tlHoverDelay,          "tl.hoverDelay",          Type::real,     0.18},
        {Key::tlThumbSize,           "tl.thumbSize",           Type::choice,   qint64(TLThumbSize::medium), 3},
        {Key::bkEnabled,             "bk.enabled",             Type::boolean,  true},
        {Key::bkExtendedDetection,   "bk.extendedDetection",   Type::boolean,  true},
        {Key::bkCoveredEnabled,      "bk.coveredEnabled",      Type::boolean,  true},
        {Key::bkHoverEnabled,        "bk.hoverEnabled",        Type::boolean,  true},
        {Key::dsEnabled,             "ds.enabled",             Type::boolean,  true},
        {Key::dsShakeEnabled,        "ds.shake",               Type::boolean,  true},
        {Key::dsShakeSensitivity,    "ds.shakeSensitivity",    Type::choice,   qint64(DSShakeSensitivity::medium), 3},
        {Key::dsStatusItemDrop,      "ds.statusDrop",          Type::boolean,  true},
        {Key::dsRemoveAfterDragOut,  "ds.removeAfterDrag",     Type::boolean,  false},
        {Key::dsAdvancedMode,        "ds.advancedMode",        Type::boolean,  false},
        {Key::dsMoveMode,            "ds.moveMode",            Type::boolean,  false},
        {Key::dsCloseWhenEmpty,      "ds.closeWhenEmpty",      Type::boolean,  true},
        {Key::dnEnabled,             "dn.enabled",             Type::boolean,  true},
        {Key::dnRevealResult,        "dn.reveal",              Type::boolean,  false},
        {Key::dnShowHUD,             "dn.hud",                 Type::boolean,  true},
        {Key::dnJPEGQuality,         "dn.jpegQuality",         Type::real,     0.85},
        {Key::dnArchiveFormat,       "dn.archiveFormat",       Type::text,     QStringLiteral("zip")},
        {Key::dnArchiveMethod,       "dn.archiveMethod",       Type::integer,  qint64(3)},
        {Key::dnArchiveSplitOn,      "dn.archiveSplitOn",      Type::boolean,  false},
        {Key::dnArchiveSplitValue,   "dn.archiveSplitValue",   Type::real,     100.0},
        {Key::dnArchiveSplitUnit,    "dn.archiveSplitUnit",    Type::integer,  qint64(0)},
        {Key::dnDisabledPresets,     "dn.disabledPresets",     Type::textList, QStringList()},
    };
    // clang-format on
    // Looked up by key: rows[k] is the row of key k.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    return rows;
}

// The one type in which a value of each kind is held in m_values and as a row's default. Integer
// and choice share qint64, so asking `value` for an int trips its assertion.
QMetaType metaTypeOf(Type type)
{
    switch (type) {
    case Type::boolean: return QMetaType::fromType<bool>();
    case Type::integer:
    case Type::choice: return QMetaType::fromType<qint64>();
    case Type::real: return QMetaType::fromType<double>();
    case Type::text: return QMetaType::fromType<QString>();
    case Type::textList: return QMetaType::fromType<QStringList>();
    }
    return {};
}

// True for integer types whose value fits qint64. A quint64 passes up to 9223372036854775807,
// since one more would turn negative in toLongLong. Bool is not listed, so `true` is not taken for
// 1.
bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
        || (t == QMetaType::ULongLong && v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()));
}

// `value` as the row's type, or nothing when it is of another kind: no text is read as a
// number and no fraction is rounded into an integer.
std::optional<QVariant> coerced(Type type, const QVariant &value)
{
    const QMetaType target = metaTypeOf(type);
    if (value.metaType() == target)
        return value;
    // An int 300 becomes a qint64 300 here, while a double 300.0 falls through to the end and is
    // refused.
    if ((type == Type::integer || type == Type::choice) && isInteger(value))
        return QVariant(value.toLongLong());
    // An int 1 becomes 1.0 and a float is widened; whether the key allows the number is left to
    // `isAllowed`.
    if (type == Type::real && (isInteger(value) || value.typeId() == QMetaType::Float))
        return QVariant(value.toDouble());
    return std::nullopt;
}

// Both bounds count as inside. The explicit finite test refuses NaN and the infinities whatever
// the bounds are.
bool inRange(const QVariant &value, double low, double high)
{
    const double number = value.toDouble();
    return std::isfinite(number) && number >= low && number <= high;
}

// True for 1 to `maxLength` UTF-16 units without control or format characters, so a tab, a line
// break or a zero-width joiner refuses the text.
bool isPlainText(const QString &text, qsizetype maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

// What a value of the row's type may also have to be: the values the program itself can set.
// A settings file edited by hand or by something else reads as the default past these.
bool isAllowed(const AppSettings::Row &row, const QVariant &value)
{
    // With 3 choices the raw values 0, 1 and 2 pass and 3 does not. This returns before the
    // switch, so a choice key needs no case there.
    if (row.type == Type::choice)
        return inRange(value, 0, row.choices - 1);
    // Holds for a real key even if it has no range of its own in the switch.
    if (row.type == Type::real && !std::isfinite(value.toDouble()))
        return false;
    switch (row.key) {
    case Key::qsMaxResults: return inRange(value, 1, 2000);
    case Key::qsAutoRescanHours: return inRange(value, 0, 24);
    case Key::tlHoverDelay: return inRange(value, 0, 2);
    case Key::dnJPEGQuality: return inRange(value, 0.3, 1);
    case Key::dnArchiveFormat: {
        static const QStringList formats{"zip",     "7z",     "rar",    "tar",    "tar.gz", "tar.bz2", "tar.xz", "tar.lz",
                                         "tar.zst", "tar.br", "tar.lrz", "iso",   "aar",    "wim",     "dmg"};
        // The comparison is case-sensitive: "zip" passes, "ZIP" does not.
        return formats.contains(value.toString());
    }
    case Key::dnArchiveMethod: return inRange(value, 0, 5);
    case Key::dnArchiveSplitValue: return inRange(value, 0.001, 1e6);
    case Key::dnArchiveSplitUnit: return inRange(value, 0, 1);
    case Key::dnDisabledPresets: {
        // An empty list passes. One id that fails refuses the whole list, so nothing is filtered
        // out of it.
        const QStringList ids = value.toStringList();
        return ids.size() <= 1000
            && std::all_of(ids.cbegin(), ids.cend(), [](const QString &id) { return isPlainText(id, 256); });
    }
    default: return true;
    }
}

} // namespace

const QList<AppSettings::Row> &AppSettings::table()
{
    // Built at the first call and kept from then on, so the row references handed out by `row`
    // stay valid.
    static const QList<Row> rows = makeTable();
    return rows;
}

const AppSettings::Row &AppSettings::row(Key key)
{
    return table().at(int(key));
}

AppSettings &AppSettings::shared()
{
    // Created at the first call and never deleted, so its destructor does not run among those of
    // other statics at exit.
    static AppSettings *instance = new AppSettings(DefaultsStore::standard());
    return *instance;
}

AppSettings::AppSettings(DefaultsStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    for (const Row &row : table()) {
        // m_values.size() is the index the next value will get, so this checks row 0 against key
        // 0, row 1 against key 1 and so on. A gap or a doubled row trips it in a debug build, as
        // does a default of the wrong type, such as a plain int where qint64 is needed.
        Q_ASSERT(row.key == Key(m_values.size()) && row.fallback.metaType() == metaTypeOf(row.type));
        m_values.append(read(row));
    }
}

QVariant AppSettings::read(const Row &row) const
{
    const QVariant stored = readStored(row);
    // A value outside the range is not moved to the nearest bound: a stored 5000 for qs.maxResults
    // reads as 300, not 2000. The store is not corrected here; it changes only through `setValue`.
    return isAllowed(row, stored) ? stored : row.fallback;
}

// Picks the store's getter by the row's type and supplies the row's default for a missing value.
// Ranges are not looked at here; `read` does that.
QVariant AppSettings::readStored(const Row &row) const
{
    const QString name = QLatin1String(row.name);
    switch (row.type) {
    case Type::boolean: return m_store.boolValue(name, row.fallback.toBool());
    case Type::integer:
    case Type::choice: return m_store.integer(name, row.fallback.toLongLong());
    case Type::real: return m_store.doubleValue(name, row.fallback.toDouble());
    case Type::text: return m_store.stringIfPresent(name).value_or(row.fallback.toString());
    case Type::textList: return m_store.stringList(name).value_or(row.fallback.toStringList());
    }
    return row.fallback;
}

// Expects a value that `setValue` has already converted and checked, so the conversions here
// change nothing.
void AppSettings::write(const Row &row, const QVariant &value)
{
    const QString name = QLatin1String(row.name);
    switch (row.type) {
    case Type::boolean: m_store.setBool(name, value.toBool()); break;
    case Type::integer:
    case Type::choice: m_store.setInteger(name, value.toLongLong()); break;
    case Type::real: m_store.setDouble(name, value.toDouble()); break;
    case Type::text: m_store.setString(name, value.toString()); break;
    case Type::textList: m_store.setStringList(name, value.toStringList()); break;
    }
}

bool AppSettings::setValue(Key key, const QVariant &value)
{
    const Row &row = AppSettings::row(key);
    // Both checks come before any change, so a refused value leaves the memory and the store as
    // they were and sends no signal.
    const std::optional<QVariant> typed = coerced(row.type, value);
    if (!typed) {
        qWarning() << "AppSettings:" << row.name << "refuses a value of type" << value.metaType().name();
        return false;
    }
    if (!isAllowed(row, *typed)) {
        qWarning() << "AppSettings:" << row.name << "refuses the value" << *typed;
        return false;
    }
    QVariant &current = m_values[int(key)];
    // `current` refers to the entry in m_values, so the comparison has to come before the
    // assignment overwrites it.
    const bool differs = current != *typed;
    current = *typed;
    // An unchanged value is still written when the file holds none or one of another type, so
    // what the user chose is on disk.
    if (differs || !isStored(row, current))
        write(row, current);
    // Sent last, so a directly connected slot that calls `value` gets the new value. A write that
    // only puts an unchanged value on disk sends nothing.
    if (differs)
        emit changed(key);
    return true;
}

bool AppSettings::isStored(const Row &row, const QVariant &value) const
{
    const QString name = QLatin1String(row.name);
    const std::optional<QVariant> stored = m_store.object(name);
    if (!stored)
        return false;
    // The list is kept in memory as a QStringList but looked for in the store as a QVariantList,
    // so the type comparison below could not match it. The typed getter gives a list that can be
    // compared.
    if (row.type == Type::textList)
        return stored->typeId() == QMetaType::QVariantList && m_store.stringList(name) == value.toStringList();
    // The types are compared too because QVariant equality converts between numbers: a stored real
    // 1.0 would otherwise pass for the integer 1 and not be rewritten.
    return stored->metaType() == value.metaType() && *stored == value;
}

qint64 AppSettings::qsMaxResults() const
{
    // These bounds repeat those in `isAllowed`; change both together, or a value accepted there is
    // cut down here.
    return std::clamp<qint64>(value<qint64>(Key::qsMaxResults), 1, 2000);
}

qint64 AppSettings::choiceRaw(Key key) const
{
    const Row &row = AppSettings::row(key);
    const qint64 raw = value<qint64>(key);
    // `choice` casts the result straight to the enumeration, so it has to lie within 0 to `choices
    // - 1`.
    return raw >= 0 && raw < row.choices ? raw : row.fallback.toLongLong();
}

} // namespace qb

#include "moc_AppSettings.cpp"
