/*
 * Parses and ranks version texts under two separate rules. Program versions go through
 * isNewerVersion(), which drops build metadata, splits off a pre-release and compares lists of
 * numbers of any length. System versions go through meetsMinimumSystem(), which compares exactly
 * three places. Neither comparison rejects malformed text, since unreadable pieces count as 0;
 * callers that need strict input use the isWellFormed functions first.
 */
#include "VersionRules.h"

#include "BundleInfo.h"

#include <QRegularExpression>
#include <array>

namespace qb {
namespace {

// A run of numeric characters as a number: only ASCII digits that fit 64 bits read.
qint64 readPiece(const QString &piece)
{
    // toLongLong() alone would also take a sign or surrounding spaces, so each character is tested
    // first.
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    // A run that overflows 64 bits, such as twenty nines, reads as 0 and so cannot win as a huge
    // version.
    return ok ? value : 0;
}

// Positive when a > b, negative when a < b, 0 when equal; missing places read as 0.
int comparePlaces(const QList<qint64> &a, const QList<qint64> &b)
{
    // Running to the longer length makes 1.4 equal 1.4.0, while 1.4.1 beats 1.4. Places compare as
    // numbers, so 1.10 is above 1.9.
    const qsizetype count = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

struct SplitVersion {
    QString release;
    std::optional<QString> preRelease;
};

// "2.0.0-beta.3" -> "2.0.0" and "beta.3": the first hyphen after the first number marks a
// pre-release.
SplitVersion splitPreRelease(const QString &version)
{
    // The search starts at the first number so that a hyphen in a prefix is ignored: "app-2.0-rc1"
    // splits into "app-2.0" and "rc1".
    qsizetype firstNumber = -1;
    for (qsizetype i = 0; i < version.size(); ++i) {
        if (version[i].isNumber()) {
            firstNumber = i;
            break;
        }
    }
    const qsizetype hyphen = firstNumber < 0 ? -1 : version.indexOf(QLatin1Char('-'), firstNumber);
    if (hyphen < 0)
        return {version, std::nullopt};
    return {version.left(hyphen), version.mid(hyphen + 1)};
}

// A piece of a minimum-system version: digits with at most one leading sign, else 0.
qint64 readSystemPiece(const QString &piece)
{
    // Matching the whole piece means "0-rc1" reads as 0, not as its leading digits.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!number.match(piece).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? value : 0;
}

std::array<qint64, 3> systemTriple(const QString &dotted)
{
    std::array<qint64, 3> out{0, 0, 0};
    // Empty pieces are dropped, so "6..1" reads as 6, 1, 0. Places after the third are ignored,
    // and missing ones stay 0.
    const QStringList pieces = dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, pieces.size()); ++i)
        out[size_t(i)] = readSystemPiece(pieces[i]);
    return out;
}

} // namespace

bool isWellFormedVersion(const QString &version)
{
    // The anchored pattern must cover the whole text, so even a trailing line break is refused.
    // Being static, it is built once.
    static const QRegularExpression grammar(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9]+(\\.[0-9]+)*(-[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?(\\+[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?")));
    return grammar.match(version).hasMatch();
}

bool isWellFormedSystemVersion(const QString &version)
{
    static const QRegularExpression grammar(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return grammar.match(version).hasMatch();
}

QList<qint64> versionComponents(const QString &version)
{
    QList<qint64> out;
    QString piece;
    // By code point, so numeric characters outside the basic plane split nothing.
    for (const char32_t c : version.toUcs4()) {
        if (QChar::isNumber(c)) {
            // The original characters are kept, so readPiece() can tell ASCII digits from others.
            // "2.0.0-beta.3" gives 2, 0, 0, 3.
            piece += QString::fromUcs4(&c, 1);
        } else if (!piece.isEmpty()) {
            out.append(readPiece(piece));
            piece.clear();
        }
    }
    // A number at the very end has no separator after it to close it, so it is added here.
    if (!piece.isEmpty())
        out.append(readPiece(piece));
    return out;
}

// "1.4.0+build.7" -> "1.4.0": build metadata names a build of a release, not a later one.
static QString withoutBuildMetadata(const QString &version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    return plus < 0 ? version : version.left(plus);
}

bool isNewerVersion(const QString &candidate, const QString &current)
{
    // Metadata must go before the split, because it may contain hyphens: "1.4.0+build-7" would
    // otherwise look like a pre-release named "7".
    const SplitVersion a = splitPreRelease(withoutBuildMetadata(candidate));
    const SplitVersion b = splitPreRelease(withoutBuildMetadata(current));
    const int release = comparePlaces(versionComponents(a.release), versionComponents(b.release));
    if (release != 0)
        return release > 0;
    // With equal release numbers, the side without a pre-release is later: 2.0.0 is newer than
    // 2.0.0-beta.3, not the reverse.
    if (a.preRelease.has_value() != b.preRelease.has_value())
        return !a.preRelease.has_value();
    if (!a.preRelease)
        return false;
    // Letters play no part here: beta.10 is newer than beta.3 because 10 > 3, and equal numbers
    // mean not newer.
    return comparePlaces(versionComponents(*a.preRelease), versionComponents(*b.preRelease)) > 0;
}

QString runningSystemVersion()
{
    QString text = osVersionText();
    // Keeps what follows the last space, so a text like "Linux 6.1.0" gives "6.1.0"; a text
    // without a space is returned whole.
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    return space < 0 ? text : text.mid(space + 1);
}

bool meetsMinimumSystem(const std::optional<QString> &minimum)
{
    // Answers before the system version is looked up, which is not needed when there is no
    // minimum.
    if (!minimum || minimum->isEmpty())
        return true;
    return meetsMinimumSystem(minimum, runningSystemVersion());
}

bool meetsMinimumSystem(const std::optional<QString> &minimum, const QString &runningVersion)
{
    if (!minimum || minimum->isEmpty())
        return true;
    // Arrays compare from the first place on, so 6.10.0 meets a minimum of 6.9, and 6.1.0 meets
    // 6.1 exactly.
    return systemTriple(runningVersion) >= systemTriple(*minimum);
}

} // namespace qb
