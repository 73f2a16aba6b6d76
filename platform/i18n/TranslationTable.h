#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace qb {

// One row of the translation data: the Vietnamese text as written at its place of use, its
// English rendering and, for a text that counts something, the English for a count of exactly
// one (Vietnamese has one form for every count).
struct TranslationPair {
    QString vietnamese;
    QString english;
    QString englishOne = {}; // empty: the text counts nothing
};

// The pairs of a data file (a JSON array of [Vietnamese, English] arrays, with the English for a
// count of one as a third text where there is one), or a reason.
struct TranslationPairsResult {
    QList<TranslationPair> pairs;
    QString error; // empty when the file was read
};
TranslationPairsResult parseTranslationPairs(const QByteArray &json);

// The lookup map of a list of pairs. A Vietnamese text given twice is a defect of the data,
// reported instead of silently letting one pair win.
struct EnglishTableResult {
    QHash<QString, QString> table;
    QString defect; // empty when every Vietnamese text is unique
};
EnglishTableResult buildEnglishTable(const QList<TranslationPair> &pairs);

// The pairs compiled into this executable.
QList<TranslationPair> translationPairs();

// The map built from the compiled-in pairs: built once, on first use, by whichever thread
// gets there first; read-only afterwards. Empty when the data is defective.
const QHash<QString, QString> &englishTable();
// The English for a count of one, by Vietnamese text, built the same way.
const QHash<QString, QString> &englishOneTable();

} // namespace qb
