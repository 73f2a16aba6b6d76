/*
 * Edits the XML text of workbook parts with regular expressions instead of parsing it. The two
 * functions that edit whole elements find their matches in the original text and change a copy
 * from the last match to the first, so the offsets of the matches still to come stay right.
 * Callers get nothing both when no edit was needed and when a pattern does not compile, and can
 * then keep the part as it is.
 */
#include "SheetRewriters.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace qb {
namespace {

using RE = QRegularExpression;

// Word characters and the like are Unicode-aware, as in the workbook's own XML names.
RE pattern(const char *text, bool dotAll = false)
{
    RE::PatternOptions options = RE::UseUnicodePropertiesOption;
    if (dotAll)
        options |= RE::DotMatchesEverythingOption;
    return RE(QString::fromLatin1(text), options);
}

bool allValid(std::initializer_list<const RE *> patterns)
{
    for (const RE *p : patterns)
        if (!p->isValid())
            return false;
    return true;
}

QList<QRegularExpressionMatch> allMatches(const RE &re, const QString &text)
{
    QList<QRegularExpressionMatch> matches;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        matches.append(it.next());
    return matches;
}

// Positions count from 0 over every sheet element, visible ones included, because localSheetId
// refers to a sheet by its place in that list. With three sheets and the second hidden the result
// is {1}.
QSet<int> hiddenSheetPositions(const QString &workbook, const RE &sheet, const RE &state)
{
    QSet<int> hidden;
    int position = 0;
    for (const auto &match : allMatches(sheet, workbook)) {
        const auto stateMatch = state.match(match.captured(0));
        if (stateMatch.hasMatch()) {
            const QString value = stateMatch.captured(1);
            if (value == QLatin1String("hidden") || value == QLatin1String("veryHidden"))
                hidden.insert(position);
        }
        ++position;
    }
    return hidden;
}

bool insideAny(qsizetype position, const QList<QRegularExpressionMatch> &runs)
{
    for (const auto &run : runs)
        if (position >= run.capturedStart(0) && position < run.capturedEnd(0))
            return true;
    return false;
}

// The item with its last visible text run stripped of trailing spaces; nothing when unchanged.
std::optional<QString> trimItem(const QString &item, const RE &phonetic, const RE &textElement)
{
    // Phonetic runs hold text elements of their own, so their extents are collected first and text
    // elements starting inside them are passed over.
    const auto runs = allMatches(phonetic, item);
    std::optional<QRegularExpressionMatch> last;
    for (const auto &match : allMatches(textElement, item)) {
        // A self-closing text element captures no group 1 and has nothing to trim, so it cannot
        // become the last run.
        if (match.capturedStart(1) < 0 || insideAny(match.capturedStart(0), runs))
            continue;
        last = match;
    }
    if (!last)
        return std::nullopt;
    QString text = last->captured(1);
    qsizetype end = text.size();
    // In an item with the text "AB  " followed by a phonetic run "x ", the last visible run is "AB
    // ": end goes from 4 to 2 and the phonetic run keeps its space. A run of nothing but spaces
    // becomes empty.
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    if (end == text.size())
        return std::nullopt;
    text.truncate(end);
    QString edited = item;
    edited.replace(last->capturedStart(1), last->capturedLength(1), text);
    return edited;
}

} // namespace

std::optional<QString> dropHiddenSheetPrintAreas(const QString &workbook)
{
    const RE sheet = pattern(R"re(<(?:\w+:)?sheet\b[^>]*?/?>)re");
    const RE state = pattern(R"re(\bstate\s*=\s*"([^"]*)")re");
    // The self-closing form is tried first, so such an element ends at its own "/>" and does not
    // swallow what follows up to the next closing tag.
    const RE definedName = pattern(R"re(<(?:\w+:)?definedName\b[^>]*?(?:/>|>.*?</(?:\w+:)?definedName>))re", true);
    const RE name = pattern(R"re(\bname\s*=\s*"([^"]*)")re");
    const RE sheetIndex = pattern(R"re(\blocalSheetId\s*=\s*"(\d+)")re");
    if (!allValid({&sheet, &state, &definedName, &name, &sheetIndex}))
        return std::nullopt;

    const QSet<int> hidden = hiddenSheetPositions(workbook, sheet, state);
    if (hidden.isEmpty())
        return std::nullopt;

    QString copy = workbook;
    int removed = 0;
    const auto names = allMatches(definedName, workbook);
    // Going forwards, removing 50 characters at 100 would move a later match from 300 to 250 and
    // its stored offset would be wrong.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString element = it->captured(0);
        const auto nameMatch = name.match(element);
        if (!nameMatch.hasMatch() || nameMatch.captured(1) != QLatin1String("_xlnm.Print_Area"))
            continue;
        const auto indexMatch = sheetIndex.match(element);
        // A name without a sheet index belongs to no single sheet and is kept.
        if (!indexMatch.hasMatch())
            continue;
        bool ok = false;
        const int index = indexMatch.captured(1).toInt(&ok);
        // An index too large for an int leaves ok false, and the name is kept.
        if (!ok || !hidden.contains(index))
            continue;
        copy.remove(it->capturedStart(0), it->capturedLength(0));
        ++removed;
    }
    if (removed == 0)
        return std::nullopt;
    return copy;
}

std::optional<QString> trimSharedStringTrailingSpaces(const QString &sharedStrings)
{
    // A trailing space of a text run stands directly before its closing tag, so without this
    // sequence there is nothing to trim and the costlier matching is spared.
    if (!sharedStrings.contains(QLatin1String(" </")))
        return std::nullopt;
    const RE item = pattern(R"re(<(?:\w+:)?si\b[^>]*?(?:/>|>.*?</(?:\w+:)?si>))re", true);
    const RE phonetic = pattern(R"re(<(?:\w+:)?rPh\b.*?</(?:\w+:)?rPh>)re", true);
    const RE textElement = pattern(R"re(<(?:\w+:)?t\b[^>]*?(?:/>|>([^<]*)</(?:\w+:)?t>))re");
    if (!allValid({&item, &phonetic, &textElement}))
        return std::nullopt;

    QString copy = sharedStrings;
    int changed = 0;
    const auto items = allMatches(item, sharedStrings);
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const auto edited = trimItem(it->captured(0), phonetic, textElement);
        if (!edited)
            continue;
        copy.replace(it->capturedStart(0), it->capturedLength(0), *edited);
        ++changed;
    }
    if (changed == 0)
        return std::nullopt;
    return copy;
}

std::optional<QString> dropDashPlaceholders(const QString &styles)
{
    if (!styles.contains(QLatin1Char('?')))
        return std::nullopt;
    // Compiled once and kept. Only question marks directly after the dash match, so a fraction
    // format such as "# ?/?" is untouched.
    static const RE placeholders(QStringLiteral(R"re((&quot;-&quot;|\\-)\?+)re"));
    if (!placeholders.isValid())
        return std::nullopt;
    QString edited = styles;
    // The first group puts the dash back as it was written, whether quoted or escaped.
    edited.replace(placeholders, QStringLiteral("\\1"));
    if (edited == styles)
        return std::nullopt;
    return edited;
}

} // namespace qb
