/*
 * Loads the translations from the embedded JSON and builds two lookup tables keyed by the
 * Vietnamese text: the general English form and the singular. Parsing and the general table are
 * all or nothing, reporting the first problem with an empty result. Each table is built on first
 * use and then stays unchanged, so threads can read it without a lock.
 */
#include "TranslationTable.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qb {

TranslationPairsResult parseTranslationPairs(const QByteArray &json)
{
    TranslationPairsResult result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return result;
    }
    if (!document.isArray()) {
        result.error = QStringLiteral("the data is not an array of pairs");
        return result;
    }
    const QJsonArray rows = document.array();
    result.pairs.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonArray row = rows.at(i).toArray();
        // An element that is not an array becomes an empty row, for which all_of is true; the size
        // check below is what rejects it.
        const bool texts = std::all_of(row.begin(), row.end(), [](const QJsonValue &v) { return v.isString(); });
        if ((row.size() != 2 && row.size() != 3) || !texts) {
            // Rows are counted from 1 in the message, so index 0 is reported as row 1.
            result.error = QStringLiteral("row %1 is not a pair of texts").arg(i + 1);
            result.pairs.clear();
            return result;
        }
        // In a row of two, at(2) is an undefined value whose toString() is empty, which marks a
        // text without a singular.
        result.pairs.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString()});
    }
    return result;
}

EnglishTableResult buildEnglishTable(const QList<TranslationPair> &pairs)
{
    EnglishTableResult result;
    result.table.reserve(pairs.size());
    for (const TranslationPair &pair : pairs) {
        // Checked before inserting because QHash::insert would silently replace the earlier
        // translation.
        if (result.table.contains(pair.vietnamese)) {
            result.defect = QStringLiteral("duplicate text: %1").arg(pair.vietnamese);
            result.table.clear();
            return result;
        }
        result.table.insert(pair.vietnamese, pair.english);
    }
    return result;
}

QList<TranslationPair> translationPairs()
{
    QFile file(QStringLiteral(":/i18n/translations.json"));
    // With no pairs the tables are empty, and lookups then fall back to the Vietnamese text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseTranslationPairs(file.readAll()).pairs;
}

const QHash<QString, QString> &englishTable()
{
    // A function-local static is initialised exactly once even when several threads race.
    static const QHash<QString, QString> table = [] {
        EnglishTableResult built = buildEnglishTable(translationPairs());
        Q_ASSERT_X(built.defect.isEmpty(), "englishTable", qPrintable(built.defect));
        return built.table;
    }();
    return table;
}

} // namespace qb

namespace qb {

// Only rows with a singular are entered, so a miss here tells localizedCount to use the general
// form.
const QHash<QString, QString> &englishOneTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> one;
        for (const TranslationPair &pair : translationPairs())
            if (!pair.englishOne.isEmpty())
                one.insert(pair.vietnamese, pair.englishOne);
        return one;
    }();
    return table;
}

} // namespace qb
