/*
 * Checks Vietnamese and English text pairs against format and wording rules and turns each breach
 * into a readable message. translationDefects walks the list once, remembers the Vietnamese texts
 * it has met, and joins what pairDefects and countDefects return for each pair. countDefects sends
 * a singular text through pairDefects again, so both English forms answer to the same rules.
 * Nothing but constant tables and patterns outlives a call.
 */
#include "TranslationInvariants.h"

#include <QRegularExpression>
#include <QSet>

namespace qb::test {
namespace {

// Keeps reading order and repeats: “%@: %.1f of %lld” gives %@, %.1f, %lld. The bare percent sign
// in “100%” matches nothing.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:@|\\.\\d+f|l{0,2}d)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Returns the blanks themselves, not their number, so a line break and a space compare as
// different.
QString leadingSpace(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isSpace())
        ++n;
    return text.left(n);
}

QString trailingSpace(const QString &text)
{
    qsizetype n = 0;
    // The bound is tested first, so the index cannot drop below zero on an empty or all-blank
    // text.
    while (n < text.size() && text.at(text.size() - 1 - n).isSpace())
        ++n;
    return text.right(n);
}

// Symbols, key glyphs and layout characters that stay as they are in every language.
const QStringList &keptSymbols()
{
    static const QStringList symbols
        = {QStringLiteral("⌘"), QStringLiteral("⌥"), QStringLiteral("⇧"), QStringLiteral("⏎"),  QStringLiteral("⌫"),
           QStringLiteral("▸"), QStringLiteral("›"), QStringLiteral("→"), QStringLiteral("←"),  QStringLiteral("↑"),
           QStringLiteral("↓"), QStringLiteral("⇄"), QStringLiteral("•"), QStringLiteral("·"),  QStringLiteral("…"),
           QStringLiteral("“"), QStringLiteral("”"), QStringLiteral("–"), QStringLiteral("×"),  QStringLiteral("≈"),
           QStringLiteral("−"), QStringLiteral("°"), QStringLiteral("⚙"), QStringLiteral("->"), QStringLiteral("%"),
           QStringLiteral("\n")};
    return symbols;
}

// Names written in English in both languages, and the two features with English names.
const QList<QPair<QString, QString>> &keptNames()
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("Drop Shelf"), QStringLiteral("Drop Shelf")},
        {QStringLiteral("Tallowin"), QStringLiteral("Tallowin")},
        {QStringLiteral("Brisknav"), QStringLiteral("Brisknav")},
        {QStringLiteral("Lantern"), QStringLiteral("Lantern")},
        {QStringLiteral("Finder"), QStringLiteral("Finder")},
        {QStringLiteral("System Settings"), QStringLiteral("System Settings")},
        {QStringLiteral("Quick Look"), QStringLiteral("Quick Look")},
        {QStringLiteral("AirDrop"), QStringLiteral("AirDrop")},
        {QStringLiteral("Tìm kiếm nhanh"), QStringLiteral("Quick Search")},
        {QStringLiteral("Donut chuyển đổi"), QStringLiteral("Convert Donut")},
    };
    return names;
}

// Needs a whole code point: the range lies above 0xFFFF, where a QString spends two code units per
// character.
bool isPictograph(char32_t c)
{
    return c >= 0x1F300 && c <= 0x1FAFF;
}

// Letters only Vietnamese uses: đ and any letter carrying a diacritic.
bool hasVietnameseLetter(const QString &text)
{
    for (const QChar c : text) {
        // đ has no canonical decomposition, so the test below would miss it.
        if (c == u'đ' || c == u'Đ')
            return true;
        // Decomposing splits a letter from its marks: “ế” becomes three code units, while “ß”
        // stays one. The é of a loanword such as “café” counts too.
        if (c.isLetter() && c.unicode() > 0x7F && c.unicode() < 0x2000
            && QString(c).normalized(QString::NormalizationForm_D).size() > 1)
            return true;
    }
    return false;
}

bool endsWith(const QString &text, const QString &suffix)
{
    return text.trimmed().endsWith(suffix);
}

// Runs every rule without an early return, so one pair can yield several messages.
QStringList pairDefects(const TranslationPair &pair)
{
    const QString &vi = pair.vietnamese;
    const QString &en = pair.english;
    QStringList defects;
    auto defect = [&](const QString &rule) { defects << rule; };

    if (en.isEmpty())
        defect(QStringLiteral("no English text"));
    // QString compares code units, so a decomposed text would differ from its composed twin in the
    // duplicate check and the name counts.
    if (vi.normalized(QString::NormalizationForm_C) != vi)
        defect(QStringLiteral("Vietnamese not NFC"));
    if (en.normalized(QString::NormalizationForm_C) != en)
        defect(QStringLiteral("English not NFC"));
    // Order matters as well as content: “%@ %d” against “%d %@” is a defect.
    if (placeholders(vi) != placeholders(en))
        defect(QStringLiteral("placeholders differ"));
    if (leadingSpace(vi) != leadingSpace(en) || trailingSpace(vi) != trailingSpace(en))
        defect(QStringLiteral("surrounding spaces differ"));
    if (en.contains(u'\''))
        defect(QStringLiteral("plain apostrophe"));
    if (vi.contains(QLatin1String("...")) || en.contains(QLatin1String("...")))
        defect(QStringLiteral("three dots instead of …"));
    if (endsWith(vi, QStringLiteral(".")) != endsWith(en, QStringLiteral(".")))
        defect(QStringLiteral("final full stop differs"));
    if (endsWith(vi, QStringLiteral("…")) != endsWith(en, QStringLiteral("…")))
        defect(QStringLiteral("final ellipsis differs"));
    for (const QString &symbol : keptSymbols()) {
        // The “%” entry also counts the signs inside placeholders. When those agree, a difference
        // comes from literal signs: “%@%” holds two, “%@” one.
        if (vi.count(symbol) != en.count(symbol))
            defect(QStringLiteral("symbol %1 differs").arg(symbol));
    }
    for (const char32_t c : vi.toUcs4()) {
        if (isPictograph(c) && en.toUcs4().contains(c))
            defect(QStringLiteral("pictograph not named in words"));
    }
    for (const auto &[viName, enName] : keptNames()) {
        // Only a loss is reported; the English may use a name more often than the Vietnamese.
        if (en.count(enName) < vi.count(viName))
            defect(QStringLiteral("name %1 not kept").arg(enName));
    }
    if (hasVietnameseLetter(en))
        defect(QStringLiteral("Vietnamese left in the English text"));
    // One wording for the file manager across the program, search included.
    if (vi.contains(QStringLiteral("trình quản lý tệp"), Qt::CaseInsensitive))
        defect(QStringLiteral("wording: say “trình quản lý file”"));
    return defects;
}

// The things the program counts, as English says more than one of them.
const QRegularExpression &countedPlural()
{
    // One lowercase word may stand before the noun, and “%@/%@ files” is a single count. Neither
    // “%.1f seconds” nor the singular “%@ item” matches.
    static const QRegularExpression pattern(QStringLiteral(
        "(?:%@|%l{0,2}d)(?:/%@)? (?:[a-z-]+ )?(?:items|files|folders|shelves|windows|tabs|pages|results|paths|PDFs|"
        "minutes|seconds|hours|days|bytes|segments|entries|archives|parts|rows|documents|images|programs)\\b"));
    return pattern;
}

qsizetype countsIn(const QString &english)
{
    qsizetype n = 0;
    for (auto it = countedPlural().globalMatch(english); it.hasNext(); it.next())
        ++n;
    return n;
}

// A count can be one: the English needs its singular beside the plural, and a text with two
// counts would need one per combination, so it says its counts as labels instead.
QStringList countDefects(const TranslationPair &pair)
{
    const qsizetype counts = countsIn(pair.english);
    // “%@ files in %@ folders” gives 2 and ends here, whatever the singular holds.
    if (counts > 1)
        return {QStringLiteral("two counts in one text")};
    if (counts == 1 && pair.englishOne.isEmpty())
        return {QStringLiteral("count without a singular")};
    if (counts == 0 && !pair.englishOne.isEmpty())
        return {QStringLiteral("singular for a text that counts nothing")};
    if (pair.englishOne.isEmpty())
        return {};
    QStringList defects;
    if (pair.englishOne == pair.english || countsIn(pair.englishOne) > 0)
        defects << QStringLiteral("singular still plural");
    // The singular stands in for the English text, so it must keep the placeholder: “1 item” for
    // “%@ mục” is reported.
    for (const QString &d : pairDefects({pair.vietnamese, pair.englishOne, {}}))
        defects << QStringLiteral("singular: ") + d;
    return defects;
}

} // namespace

QStringList translationDefects(const QList<TranslationPair> &pairs)
{
    QStringList defects;
    QSet<QString> seen;
    for (const TranslationPair &pair : pairs) {
        // Reported from the second appearance on; the repeated pair still goes through the other
        // rules.
        if (seen.contains(pair.vietnamese))
            defects << QStringLiteral("duplicate: “%1”").arg(pair.vietnamese);
        seen.insert(pair.vietnamese);
        // The three-argument arg() fills its markers in one pass, so a “%1” inside a message or
        // text is not replaced.
        for (const QString &d : pairDefects(pair) + countDefects(pair))
            defects << QStringLiteral("%1: “%2” → “%3”").arg(d, pair.vietnamese, pair.english);
    }
    return defects;
}

} // namespace qb::test
