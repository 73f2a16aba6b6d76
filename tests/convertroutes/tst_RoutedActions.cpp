/*
 * Runs conversion presets on freshly made source files and checks the outcome's counts, output
 * path and failure message. The data rows pair a preset id with a source name and the expected
 * result name. The source's extension picks the fixture that makeSource writes, then runPreset
 * converts it and the returned ConvertOutcome is compared. A separate test passes explicit default
 * options and expects the file to fail with a message about ffmpeg.
 */
#include "MediaFixtures.h"
#include "RunPreset.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

using namespace qb;

namespace {

bool makeSource(const QString &path)
{
    // suffix() returns only what follows the last dot, so "main.py.txt" counts as "txt" and, like
    // "main.py" and "notes.md", falls through to the plain text source.
    const QString ext = QFileInfo(path).suffix();
    if (ext == QLatin1String("wav"))
        return test::makeToneWav(path);
    if (ext == QLatin1String("mp4"))
        return test::makeTestClip(path);
    if (ext == QLatin1String("pdf")) {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 400), QStringLiteral("Hoá đơn tháng 5"));
        // end() finishes the PDF before the writer goes out of scope. It returns false when
        // painting never began, and that becomes the helper's result.
        return painter.end();
    }
    return test::writeFile(path, "# Ghi chú\nprint('xin chào')\n");
}

} // namespace

// Each action of the routes once, end to end through the conversion run: the result lands
// beside its source under its own name.
class RoutedActionsTest : public QObject
{
    Q_OBJECT
private slots:
    void actionEndToEnd_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        QTest::newRow("audio") << "au.mp3"
                               << "song.wav"
                               << "song.mp3";
        QTest::newRow("video") << "vi.gif"
                               << "clip.mp4"
                               << "clip.gif";
        QTest::newRow("video sound") << "vi.m4a"
                                     << "clip.mp4"
                                     << "clip.m4a";
        QTest::newRow("pdf text") << "pdf.txt"
                                  << "Hoá đơn.pdf"
                                  << "Hoá đơn.txt";
        QTest::newRow("text converter") << "doc.html"
                                        << "notes.md"
                                        << "notes.html";
        // The old extension stays inside the new name, which is what lets the next row get
        // "main.py" back from "main.py.txt".
        QTest::newRow("code as text") << "code.txt"
                                      << "main.py"
                                      << "main.py.txt";
        QTest::newRow("code restored") << "code.restore"
                                       << "main.py.txt"
                                       << "main.py";
    }

    void actionEndToEnd()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, source);
        QFETCH(QString, result);
        test::TestEnvironment env;
        QVERIFY(makeSource(env.path(source)));
        const ConvertOutcome outcome = test::runPreset(presetId, {env.path(source)});
        // value(0) accepts an empty list, which is the passing case, where the message argument
        // may still be evaluated.
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        QCOMPARE(outcome.okCount, 1);
        QCOMPARE(outcome.outputs, QStringList({env.path(result)}));
        QVERIFY(QFileInfo(env.path(result)).size() > 0);
    }

    void missingToolFailsTheFile()
    {
        test::TestEnvironment env;
        QVERIFY(makeSource(env.path(QStringLiteral("song.wav"))));
        const ConvertOutcome outcome
            = test::runPreset(QStringLiteral("au.ogg"), {env.path(QStringLiteral("song.wav"))}, ConvertOptions());
        QCOMPARE(outcome.okCount, 0);
        QCOMPARE(outcome.failures.size(), 1);
        QCOMPARE(outcome.failures.first().name, QStringLiteral("song.wav"));
        QCOMPARE(outcome.failures.first().message.text(),
                 QStringLiteral("Cần cài ffmpeg để đọc/ghi định dạng âm thanh này"));
    }
};

// Drawing text into the PDF source needs fonts, and so a GUI application object.
QTEST_MAIN(RoutedActionsTest)
#include "tst_RoutedActions.moc"
