#include "TranslationTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace qb;

// Every Vietnamese text the code hands to the lookup must have its English pair, or an English
// interface would show it in Vietnamese; a text whose English has a singular is looked up with
// its count, or "1 folders" would show.
class SourceTextsTest : public QObject
{
    Q_OBJECT
private slots:
    void everyLookedUpTextHasAnEnglishPair()
    {
        const QHash<QString, QString> &table = englishTable();
        const QHash<QString, QString> &singulars = englishOneTable();
        QVERIFY(!table.isEmpty());
        // localized("…"), localized(QStringLiteral("…")), localizedFormat(u"…", …), localizedCount(…),
        // and texts kept for later: LocalizedText{QStringLiteral("…"), …}
        static const QRegularExpression call(QString::fromLatin1(
            "(?:localized(Format|Count)?\\(|LocalizedText\\{)\\s*(?:QStringLiteral\\(\\s*|u)?\"((?:[^\"\\\\]|\\\\.)*)\""));
        QStringList missing;
        QStringList uncounted;
        int seen = 0;
        for (const char *folder : {"Quillbrook", "platform", "Lanternglass"}) {
            QDirIterator it(QStringLiteral(QB_SOURCE_DIR "/") + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString source = QString::fromUtf8(file.readAll());
                for (const auto &match : call.globalMatch(source)) {
                    QString text = match.captured(2);
                    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                        .replace(QStringLiteral("\\\""), QStringLiteral("\""));
                    ++seen;
                    const bool vietnamese
                        = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 127; });
                    if (vietnamese && !table.contains(text))
                        missing << QStringLiteral("%1: %2").arg(it.fileName(), text);
                    const bool kept = match.captured(0).startsWith(QLatin1String("LocalizedText"));
                    if (!kept && (match.captured(1) == QLatin1String("Count")) != singulars.contains(text))
                        uncounted << QStringLiteral("%1: %2").arg(it.fileName(), text);
                }
            }
        }
        QVERIFY(seen > 0);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
        QVERIFY2(uncounted.isEmpty(), qPrintable(uncounted.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(SourceTextsTest)
#include "tst_SourceTexts.moc"
