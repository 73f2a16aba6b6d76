/*
 * Runs a separate probe program on a one-page PDF, once from its build folder and once as a lone
 * copy in a temporary folder. The probe prints two lines, whether the PDF opened and a note for
 * the user, and both are compared with the row's expected values. Only the executable is copied,
 * so what lies beside the original is absent in the second run.
 */
#include "Localized.h"
#include "PdfFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

// The PDF engine is a library found beside the program's folder. A program whose folder lacks
// it still runs, and says what is missing where the user opens a PDF.
class PdfEngineMissingTest : public QObject
{
    Q_OBJECT
private slots:
    void mergeSaysWhatIsMissing_data()
    {
        QTest::addColumn<bool>("copiedAway");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("note");
        QTest::newRow("in the build folder, beside the engine") << false << QStringLiteral("1") << QString();
        QTest::newRow("copied to a folder without it")
            << true << QStringLiteral("0")
            << localized(QStringLiteral("Thiếu bộ xử lý PDF (libquillbrook-pdf.so): hãy cài lại Quillbrook"));
    }
    void mergeSaysWhatIsMissing()
    {
        QFETCH(bool, copiedAway);
        QFETCH(QString, opened);
        QFETCH(QString, note);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = folder.filePath(QStringLiteral("one.pdf"));
        QVERIFY(test::writePdf(pdf, {QSizeF(200, 200)}));
        QString probe = QStringLiteral(QB_PROBE);
        if (copiedAway) {
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("bin")));
            const QString copy = folder.filePath(QStringLiteral("bin/probe"));
            QVERIFY(QFile::copy(probe, copy));
            probe = copy;
        }
        QProcess process;
        process.start(probe, {pdf});
        QVERIFY(process.waitForFinished(60000));
        // Without the engine the program must still end normally with code 0.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), opened);
        // value() gives an empty string past the end of the list, so the first row also accepts
        // output without a second line.
        QCOMPARE(lines.value(1), note);
    }
};

QTEST_MAIN(PdfEngineMissingTest)
#include "tst_PdfEngineMissing.moc"
