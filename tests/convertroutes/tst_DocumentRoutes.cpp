/*
 * Tests the document conversions by calling them directly, without a preset or a worker thread.
 * Each test writes a small source file, converts it into a temporary folder and checks the
 * proposed name, the content of the produced file or the error text. Calls that take options get
 * default ones, so these tests cover what happens when no office suite has been supplied. The PDFs
 * are drawn by Qt, and qpdf encrypts the locked one.
 */
#include "DocumentConversions.h"
#include "DocumentRoutes.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>

using namespace qb;

namespace {

// A one-page PDF; `text` drawn as text, or (when empty) only a grey picture, as a scan has.
bool writePdf(const QString &path, const QString &text)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // The painter is inactive when the PDF file could not be opened for writing.
    if (!painter.isActive())
        return false;
    // Only a null string selects the picture. A string of spaces is not null and is drawn as text,
    // which the "only spaces" row relies on.
    if (text.isNull()) {
        QImage scan(200, 100, QImage::Format_RGB32);
        scan.fill(Qt::gray);
        painter.drawImage(QRect(0, 0, 2000, 1000), scan);
    } else {
        painter.drawText(QPointF(200, 400), text);
    }
    // Ending the painter completes the document, so the file can be read once this returns.
    return painter.end();
}

// An unreadable file gives an empty string, which a check for expected content then reports as a
// mismatch.
QString readDocumentText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Turns a result into one comparable string: empty for success, otherwise the error's message. One
// QCOMPARE can so cover the good and bad rows alike.
QString messageOf(const ConvertResult<Produced> &produced)
{
    return produced.ok() ? QString() : produced.error().message.text();
}

} // namespace

class DocumentRoutesTest : public QObject
{
    Q_OBJECT
private slots:
    void pdfText_data()
    {
        QTest::addColumn<QString>("text"); // null: a scan
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("message");
        QTest::newRow("text layer") << QStringLiteral("Báo cáo quý") << false << QString();
        QTest::newRow("scan") << QString() << false << "PDF không có lớp văn bản (có thể là bản quét)";
        // This page does have text operations, but nothing readable comes out of them, so it must
        // be reported just like a scan.
        QTest::newRow("only spaces") << QStringLiteral("   ") << false
                                     << "PDF không có lớp văn bản (có thể là bản quét)";
        // The text is the same as in the first row, so only the encryption can account for the
        // different result.
        QTest::newRow("locked") << QStringLiteral("Báo cáo quý") << true << "PDF có mật khẩu";
    }

    void pdfText()
    {
        QFETCH(QString, text);
        QFETCH(bool, encrypt);
        QFETCH(QString, message);
        test::TestEnvironment env;
        QString pdf = env.path(QStringLiteral("Báo cáo.pdf"));
        QVERIFY(writePdf(pdf, text));
        if (encrypt) {
            const QString locked = env.path(QStringLiteral("locked.pdf"));
            // qpdf writes to a second file. The user password "user" is needed to open it, and the
            // extraction is given no password.
            QCOMPARE(
                QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "user", "owner", "256", "--", pdf, locked}), 0);
            pdf = locked;
        }
        const auto produced = extractPDFText(pdf, env.root());
        QCOMPARE(messageOf(produced), message);
        if (message.isEmpty()) {
            // The produced name comes from the source with its extension replaced. The file itself
            // is read through the separate temp path.
            QCOMPARE(produced.value().name, QStringLiteral("Báo cáo.txt"));
            QVERIFY(readDocumentText(produced.value().temp).contains(text));
        }
    }

    void pdfTextUsesLineFeeds()
    {
        test::TestEnvironment env;
        const QString pdf = env.path(QStringLiteral("two pages.pdf"));
        {
            // The inner block destroys the painter and then the writer, so the PDF is complete
            // before it is read below.
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            for (int page = 0; page < 2; ++page) {
                // The writer begins with a first page of its own, so a new page is started only
                // before the second one.
                if (page > 0)
                    writer.newPage();
                painter.drawText(QPointF(200, 400), QStringLiteral("Trang %1 dòng một").arg(page + 1));
                painter.drawText(QPointF(200, 800), QStringLiteral("Trang %1 dòng hai").arg(page + 1));
            }
        }
        const auto produced = extractPDFText(pdf, env.root());
        QVERIFY2(produced.ok(), qPrintable(messageOf(produced)));
        const QString text = readDocumentText(produced.value().temp);
        QVERIFY(!text.contains(QLatin1Char('\r')));
        // The two lines must be joined by exactly one line feed, so an extra blank line or a lost
        // break fails too. The check after it shows that the second page was read as well.
        QVERIFY2(text.contains(QStringLiteral("Trang 1 dòng một\nTrang 1 dòng hai")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Trang 2 dòng hai")));
    }

    void notAPdf()
    {
        test::TestEnvironment env;
        // The name says PDF but the content does not, so the error has to come from reading the
        // file and not from its extension.
        QVERIFY(test::writeFile(env.path(QStringLiteral("x.pdf")), "hello"));
        QCOMPARE(messageOf(extractPDFText(env.path(QStringLiteral("x.pdf")), env.root())),
                 QStringLiteral("Không đọc được PDF"));
    }

    void textDocumentsWithoutTheSuite_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contains");
        // Markdown going to plain text keeps its marks: the "# " is still expected in front of the
        // heading.
        QTest::newRow("markdown to txt") << "notes.md" << QByteArray("# Tiêu đề\n*chữ*\n") << "txt"
                                         << "notes.txt"
                                         << "# Tiêu đề";
        // HTML is reduced to its visible text, so the <b> tags vanish without splitting "Xin
        // chào".
        QTest::newRow("html to txt") << "page.html" << QByteArray("<p>Xin <b>chào</b></p>") << "txt"
                                     << "page.txt"
                                     << "Xin chào";
        // Code must be escaped for HTML, which turns <hi> into &lt;hi&gt;. The single quotes are
        // expected unchanged.
        QTest::newRow("code to html") << "main.py" << QByteArray("print('<hi>')\n") << "html"
                                      << "main.html"
                                      << "print('&lt;hi&gt;')";
        // The byte E9 at the end is not valid UTF-8, so the reader has to fall back to Latin-1,
        // where it is "é". The output is read back as UTF-8.
        QTest::newRow("latin-1 text to txt") << "old.txt" << QByteArray("caf\xe9") << "txt"
                                             << "old.txt"
                                             << "café";
    }

    void textDocumentsWithoutTheSuite()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(QString, contains);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("in/") + source), content));
        // The result goes to a folder of its own, so it cannot collide with the source even when
        // both have the same name, as with old.txt.
        QDir().mkpath(env.path(QStringLiteral("job")));
        const auto produced = convertTextDocument(env.path(QStringLiteral("in/") + source),
                                                  env.path(QStringLiteral("job")), format, ConvertOptions());
        QVERIFY2(produced.ok(), qPrintable(messageOf(produced)));
        QCOMPARE(produced.value().name, name);
        const QString written = readDocumentText(produced.value().temp);
        QVERIFY2(written.contains(contains), qPrintable(written));
    }

    void textToOdtIsWrittenInProcess()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("a.txt")), "Dòng một\nDòng hai\n"));
        const auto produced = convertTextDocument(env.path(QStringLiteral("a.txt")), env.root(), QStringLiteral("odt"),
                                                  ConvertOptions());
        QVERIFY2(produced.ok(), qPrintable(messageOf(produced)));
        QFile odt(produced.value().temp);
        QVERIFY(odt.open(QIODevice::ReadOnly));
        // An ODT file is a ZIP package, and those start with the bytes "PK". Plain text saved
        // under an .odt name would fail here.
        QCOMPARE(odt.read(2), QByteArray("PK"));
    }

    void richTargetsNeedTheSuite()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("a.md")), "x"));
        QVERIFY(test::writeFile(env.path(QStringLiteral("b.rtf")), "{\\rtf1 x}"));
        // The same message is expected on three routes. Markdown is readable without the suite but
        // docx cannot be written, while RTF needs the suite even for plain text, and also for PDF.
        const QString needed = QStringLiteral("Cần cài LibreOffice để dùng định dạng này");
        QCOMPARE(messageOf(convertTextDocument(env.path(QStringLiteral("a.md")), env.root(), QStringLiteral("docx"),
                                               ConvertOptions())),
                 needed);
        QCOMPARE(messageOf(convertTextDocument(env.path(QStringLiteral("b.rtf")), env.root(), QStringLiteral("txt"),
                                               ConvertOptions())),
                 needed);
        QCOMPARE(messageOf(convertDocumentToPDF(env.path(QStringLiteral("b.rtf")), env.root(), ConvertOptions())),
                 needed);
    }

    void copies_data()
    {
        QTest::addColumn<QString>("name");
        // Together the rows show that the copy takes whatever name it is given, whether an
        // extension is added or the name stays as it was.
        QTest::newRow("add .txt") << "script.py.txt";
        QTest::newRow("restore") << "script.py";
    }

    void copies()
    {
        QFETCH(QString, name);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path(QStringLiteral("in/script.py")), "print(1)\n"));
        QDir().mkpath(env.path(QStringLiteral("job")));
        const auto produced = copyAs(env.path(QStringLiteral("in/script.py")), env.path(QStringLiteral("job")), name);
        QVERIFY(produced.ok());
        QCOMPARE(produced.value().name, name);
        QCOMPARE(readDocumentText(produced.value().temp), QStringLiteral("print(1)\n"));
        // A missing source must give an error with this fixed opening. Only the start is compared,
        // as the words after the colon describe the particular cause.
        QVERIFY(copyAs(env.path(QStringLiteral("in/missing.py")), env.path(QStringLiteral("job")), name)
                    .error()
                    .message.text()
                    .startsWith(QStringLiteral("Không sao chép được file: ")));
    }
};

// Drawing text with QPainter needs a GUI application object, which this macro creates when the
// test is built with Qt Gui.
QTEST_MAIN(DocumentRoutesTest)
#include "tst_DocumentRoutes.moc"
