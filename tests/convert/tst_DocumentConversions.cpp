/*
 * Turns text, Markdown, HTML and RTF sources into PDF and checks the result by reading it back
 * with the poppler tools pdftotext, pdffonts and pdfinfo. print() does the common work: it writes
 * the source, converts it into a job folder and collects the three reports, which the test slots
 * then search. The conversion result has to be checked first, because the reports stay empty after
 * a failure. The last slot takes the longer way through convertBatch, where the output lands
 * beside its source.
 */
#include "DocumentConversions.h"
#include "FileConverter.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <future>

using namespace qb;

namespace {

QString tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Output is read only after the wait, since it arrives while the program runs. A program that
    // cannot start yields an empty string, so the callers' searches find nothing and their checks
    // fail.
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(tool("pdfinfo", {pdf}));
    // -1 cannot equal a real page count, so missing pdfinfo output fails a comparison instead of
    // passing as zero pages.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

struct Printed {
    ConvertResult<Produced> result;
    QString text; // what pdftotext reads back
    QString fonts; // what pdffonts lists
    QString info; // what pdfinfo says
};

Printed print(const test::TestEnvironment &env, const QString &name, const QByteArray &content,
              const ConvertOptions &options = {})
{
    const QString source = env.path("work/" + name);
    test::writeFile(source, content);
    QDir().mkpath(env.path("job"));
    auto result = convertDocumentToPDF(source, env.path("job"), options);
    if (!result)
        return {result, {}, {}, {}};
    const QString pdf = result.value().temp;
    return {result, tool("pdftotext", {"-layout", pdf, "-"}), tool("pdffonts", {pdf}), tool("pdfinfo", {pdf})};
}

} // namespace

class DocumentConversionsTest : public QObject
{
    Q_OBJECT
private slots:
    void textLaidOutOnA4_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("monospaced");
        QTest::newRow("source code") << "script.py" << QByteArray("def chào():\n    return 'xin chào'\n")
                                     << "return 'xin chào'" << true;
        QTest::newRow("plain text") << "notes.txt" << QByteArray("Báo cáo đợt 1\n") << "Báo cáo đợt 1" << true;
        QTest::newRow("log") << "run.log" << QByteArray("started\n") << "started" << true;
        QTest::newRow("Markdown stays plain")
            << "README.md" << QByteArray("# Tiêu đề\n\n*nhấn*\n") << "# Tiêu đề" << false;
        // 0xE9 opens a multi-byte sequence in UTF-8 but a space follows it, so these bytes are not
        // valid UTF-8 and have to be read as Latin-1.
        QTest::newRow("Latin-1 text") << "old.txt" << QByteArray("caf\xE9 cr\xE8me\n") << "café crème" << true;
        // The explicit length 6 keeps the zero bytes: FF FE marks little-endian order, then 68 00
        // and 69 00 are h and i.
        QTest::newRow("UTF-16 with a byte-order mark") << "wide.txt" << QByteArray("\xFF\xFEh\0i\0", 6) << "hi" << true;
        QTest::newRow("HTML is a rich document")
            << "page.html" << QByteArray("<html><body><h1>Tiêu đề</h1><p>một <b>hai</b> ba</p></body></html>")
            << "một hai ba" << false;
    }
    void textLaidOutOnA4()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expectedText);
        QFETCH(bool, monospaced);
        test::TestEnvironment env;
        const Printed printed = print(env, name, content);
        // error() is asked for only when the conversion failed, because the message argument may
        // be evaluated even when the check passes.
        QVERIFY2(printed.result, qPrintable(printed.result ? QString() : printed.result.error().message.text()));
        QCOMPARE(printed.result.value().name, QFileInfo(name).completeBaseName() + ".pdf");
        // A4 is 210 x 297 mm, which at 72 points an inch rounds to 595 x 842.
        QVERIFY2(printed.info.contains(QRegularExpression("Page size:\\s+595 x 842 pts")), qPrintable(printed.info));
        QVERIFY2(printed.info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(printed.info));
        QVERIFY2(printed.text.contains(expectedText), qPrintable(printed.text));
        QCOMPARE(printed.fonts.contains("Mono", Qt::CaseInsensitive), monospaced);
    }

    void longTextTakesSeveralPagesAndEmptyTextOne()
    {
        test::TestEnvironment env;
        QByteArray lines;
        for (int i = 1; i <= 300; ++i)
            lines += "dòng " + QByteArray::number(i) + "\n";
        const Printed longText = print(env, "long.txt", lines);
        QVERIFY(longText.result);
        QVERIFY(pageCount(longText.result.value().temp) >= 3);
        QVERIFY(longText.text.contains("dòng 300"));
        // No line is cut in two across a page boundary, and none is drawn again at the top of the
        // next page: every line comes back whole, once.
        for (int i = 1; i <= 300; ++i) {
            const QRegularExpression line(QString("dòng %1\\b").arg(i));
            QVERIFY2(longText.text.count(line) == 1, qPrintable(QString::number(i)));
        }

        const Printed empty = print(env, "empty.txt", "");
        QVERIFY(empty.result);
        QCOMPARE(pageCount(empty.result.value().temp), 1);
    }

    void noNetworkWhileReadingHTML()
    {
        test::TestEnvironment env;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
        const Printed printed
            = print(env, "remote.html",
                    "<p>văn bản</p><img src=\"" + url + "/x.png\"><link rel=stylesheet href=\"" + url + "/s.css\">");
        QVERIFY(printed.result);
        QVERIFY(printed.text.contains("văn bản"));
        // The conversion has finished, so a fetch it had started would already be waiting here; a
        // timeout of zero merely looks for one.
        QVERIFY(!server.waitForNewConnection(0));
    }

    void wordProcessorFilesNeedLibreOffice()
    {
        test::TestEnvironment env;
        const Printed printed = print(env, "letter.rtf", "{\\rtf1 Hello}");
        QVERIFY(!printed.result);
        QCOMPARE(printed.result.error().message.text(), localized("Cần cài LibreOffice để dùng định dạng này"));
        // print() makes the folder before converting, so an empty listing shows that the refusal
        // left no partial file.
        QVERIFY(QDir(env.path("job")).isEmpty());
    }

    void throughTheRun()
    {
        test::TestEnvironment env;
        const QString source = env.path("work/main.cpp");
        QVERIFY(test::writeFile(source, "int main() { return 0; }\n"));
        ConvertPreset preset;
        for (const ConvertPreset &candidate : ConvertPreset::all()) {
            if (candidate.id == "code.pdf")
                preset = candidate;
        }
        // The batch runs on a worker thread while get() blocks this one until the outcome is
        // ready.
        const ConvertOutcome outcome = std::async(std::launch::async, [&] {
                                           return convertBatch(preset, {source}, {}, ProgressReporter());
                                       }).get();
        QCOMPARE(outcome.outputs, QStringList{env.path("work/main.pdf")});
        QVERIFY(tool("pdftotext", {outcome.outputs.first(), "-"}).contains("int main()"));
    }
};

QTEST_MAIN(DocumentConversionsTest)
#include "tst_DocumentConversions.moc"
