/*
 * Exercises the LibreOffice conversion route, from building its command line to producing real
 * documents with the suite. Source files are generated in a shared temporary environment and each
 * test works in job folders of its own. Conversions enter at three levels: whole presets that put
 * results beside the source, the route that picks its steps from the options, and a single direct
 * run of the suite. Results are read back as text, PDF text or unpacked workbook parts, so the
 * checks are about content and not just success. Expected names and messages are Vietnamese, which
 * makes the Vietnamese interface language a precondition.
 */
#include "LibreOfficeRoute.h"
#include "Loc.h"
#include "OfficeFixtures.h"
#include "OfficeProfile.h"
#include "RunPreset.h"
#include "TestEnvironment.h"
#include "WorkbookPackage.h"
#include "ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtConcurrent>

using namespace qb;

namespace {

// Tests that really convert need the suite at this exact path; there is no lookup and no skip when
// it is absent.
const QString soffice = QStringLiteral("/usr/bin/soffice");

// Sets only the suite's path and leaves the rest at its defaults. A bare ConvertOptions() stands
// for a machine without the suite, as missingSuiteOrMissingResult() relies on.
ConvertOptions withOffice()
{
    ConvertOptions options;
    options.engines.soffice = soffice;
    return options;
}

// Returns an empty string for a missing file as well as for an empty one. A check that some text
// is absent therefore needs a positive check on the same text beside it, or an unreadable file
// would pass.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// mkpath() creates missing parents and accepts a folder that already exists, so nested names such
// as "roundtrip/back-3" work.
QString newJob(const test::TestEnvironment &env, const QString &name)
{
    const QString job = env.path(name);
    QDir().mkpath(job);
    return job;
}

} // namespace

class LibreOfficeTest : public QObject
{
    Q_OBJECT
private:
    // One environment serves the whole run, so files made by one test are still there for the
    // next. New tests need file and job names that no other test uses.
    test::TestEnvironment *m_env = nullptr;

private slots:
    void initTestCase() { m_env = new test::TestEnvironment; }
    void cleanupTestCase() { delete m_env; }

    void commandLine()
    {
        // The whole list is compared, so order counts too. The profile folder has to become a file
        // URL with a closing slash, while the source stays a plain path with its Vietnamese
        // letters unescaped. A .docx gets no --infilter.
        QCOMPARE(libreOfficeArguments(QStringLiteral("/tmp/q/Quillbrook-LibreOffice-profile"), QStringLiteral("pdf"),
                                      QStringLiteral("/job"), QStringLiteral("/home/u/Thư.docx")),
                 QStringList({"-env:UserInstallation=file:///tmp/q/Quillbrook-LibreOffice-profile/", "--headless",
                              "--norestore", "--nolockcheck", "--convert-to", "pdf", "--outdir", "/job",
                              "/home/u/Thư.docx"}));
        // Only the last suffix is replaced, and the new one is the part of the format before its
        // first colon: "report.v2.docx" with "txt:Text (encoded):UTF8" gives "report.v2.txt".
        QCOMPARE(libreOfficeOutputName(QStringLiteral("/a/report.v2.docx"), QStringLiteral("txt:Text (encoded):UTF8")),
                 QStringLiteral("report.v2.txt"));
        // Text tables are read and written as UTF-8 with their separator.
        const QStringList csvIn = libreOfficeArguments(QStringLiteral("/p"), QStringLiteral("csv"),
                                                       QStringLiteral("/job"), QStringLiteral("/a/Bảng.CSV"));
        // The filter numbers are the separator's character code (44, a comma), the quote's (34),
        // the character set (76, UTF-8) and the first line to read. The source ends in ".CSV", so
        // the suffix must be matched without regard to case.
        QVERIFY(csvIn.contains(QStringLiteral("--infilter=CSV:44,34,76,1")));
        QVERIFY(csvIn.contains(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1")));
        // A .tsv source differs only in its separator, 9 for a tab. The target is a workbook here,
        // so the input filter must depend on the source and not on the target.
        QVERIFY(libreOfficeArguments(QStringLiteral("/p"), QStringLiteral("xlsx"), QStringLiteral("/job"),
                                     QStringLiteral("/a/b.tsv"))
                    .contains(QStringLiteral("--infilter=CSV:9,34,76,1")));
    }

    // Sends one cell from xlsx to csv, then to ods and back to csv, and expects the same line at
    // both csv stops. A wrong character set or separator in either direction would change that
    // line.
    void spreadsheetTextRoundTripKeepsVietnamese()
    {
        const QString job = newJob(*m_env, QStringLiteral("roundtrip"));
        const QString words = QStringLiteral("Nguyễn Thị Lượng ở Đà Nẵng");
        const QString workbook = job + QStringLiteral("/Bảng lương.xlsx");
        QVERIFY(
            test::writeWorkbookWithHiddenSheet(workbook, words, QStringLiteral("Bí mật"), QStringLiteral("Tháng một")));

        const ConvertOutcome toCsv = test::runPreset(QStringLiteral("sp.csv"), {workbook}, withOffice());
        // The message argument may be evaluated even when the check passes. value(0) then gives a
        // default entry where an index into the empty list would be out of range; the conditional
        // messages further down keep error() from being called on a success for the same reason.
        QVERIFY2(toCsv.failures.isEmpty(), qPrintable(toCsv.failures.value(0).message.text()));
        const QString csv = toCsv.outputs.value(0);
        // The cell keeps the two spaces it ends in; text cells are quoted.
        const QString line = QLatin1Char('"') + words + QStringLiteral("  \"");
        // trimmed() takes away the line end but not the cell's two final spaces, because the
        // closing quote stands after them.
        QCOMPARE(readText(csv).trimmed(), line);

        // Back into a workbook, with and without a byte order mark, and out again.
        for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            // The mark's size is 0 or 3, which gives the folders back-0 and back-3 and keeps the
            // two passes apart.
            const QString folder = newJob(*m_env, QStringLiteral("roundtrip/back-%1").arg(mark.size()));
            const QString copy = folder + QStringLiteral("/Bảng lương.csv");
            QVERIFY(test::writeFile(copy, mark + readText(csv).toUtf8()));
            const ConvertOutcome toSheet = test::runPreset(QStringLiteral("sp.ods"), {copy}, withOffice());
            QVERIFY2(toSheet.failures.isEmpty(), qPrintable(toSheet.failures.value(0).message.text()));
            // The last csv would carry the same name as the input copy in the parent folder. A
            // folder of its own ensures that the final comparison reads the suite's output and not
            // that copy.
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/again")));
            const auto again = convertWithLibreOffice(toSheet.outputs.value(0), folder + QStringLiteral("/again"),
                                                      QStringLiteral("csv"), soffice);
            QVERIFY2(again.ok(), again.ok() ? "" : qPrintable(again.error().message.text()));
            QCOMPARE(readText(again.value().temp).trimmed(), line);
        }
    }

    // Covers two failures that must end in a readable message: no suite configured, and a suite
    // that reports success without a result.
    void missingSuiteOrMissingResult()
    {
        const QString job = newJob(*m_env, QStringLiteral("missing"));
        const QString docx = m_env->path(QStringLiteral("Note.docx"));
        QVERIFY(test::writeDocx(docx, QStringLiteral("x")));
        // Default options carry no suite path, so the route has to stop with the install hint.
        const auto none = convertThroughLibreOffice(docx, job, QStringLiteral("pdf"), ConvertOptions());
        QVERIFY(!none.ok());
        QCOMPARE(none.error().message.text(), QStringLiteral("Cần cài LibreOffice để dùng định dạng này"));

        // A suite that exits well but writes nothing.
        const auto silent = convertWithLibreOffice(docx, job, QStringLiteral("xlsx"), QStringLiteral("/bin/true"));
        QVERIFY(!silent.ok());
        QCOMPARE(silent.error().message.text(), QStringLiteral("LibreOffice không tạo được file XLSX"));
    }

    void docxToPdf()
    {
        const QString docx = m_env->path(QStringLiteral("Thư mời.docx"));
        QVERIFY(test::writeDocx(docx, QStringLiteral("Xin chào thế giới")));
        const QString job = newJob(*m_env, QStringLiteral("docx"));
        const auto produced = convertThroughLibreOffice(docx, job, QStringLiteral("pdf"), withOffice());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        // The size is checked before first() is used, since first() on an empty list is undefined.
        // A failed QCOMPARE returns from the test at once.
        QCOMPARE(produced.value().size(), 1);
        // Each result has two parts: name is what the user should see, temp is where the file lies
        // now.
        QCOMPARE(produced.value().first().name, QStringLiteral("Thư mời.pdf"));
        QVERIFY(test::pdfText(produced.value().first().temp).contains(QStringLiteral("Xin chào thế giới")));
    }

    // Prepares a workbook for PDF export, then unpacks the result to see which parts changed. The
    // hidden sheet must stay hidden and the cell text must survive; only the print area may go.
    void preparedWorkbookLosesHiddenPrintArea()
    {
        const QString book = m_env->path(QStringLiteral("Budget.XLSX"));
        QVERIFY(test::writeWorkbookWithHiddenSheet(book, QStringLiteral("Tổng"), QStringLiteral("Bí mật")));
        const QString job = newJob(*m_env, QStringLiteral("prepare"));
        const auto prepared = fixSpreadsheetForPDF(book, job, soffice);
        QVERIFY(prepared);
        // The copy goes into a subfolder of the job, so the user's workbook is not overwritten,
        // and its suffix is lowered from .XLSX to .xlsx.
        QCOMPARE(*prepared, job + QStringLiteral("/sheet-fixed/Budget.xlsx"));

        const QString check = newJob(*m_env, QStringLiteral("prepared-parts"));
        // The optional returned here carries a problem, so an empty one means that unpacking
        // worked. This is the reverse of fixSpreadsheetForPDF(), where empty means no prepared
        // file.
        QCOMPARE(unpackWorkbook(*prepared, check), std::nullopt);
        const QString workbook = readText(check + QStringLiteral("/xl/workbook.xml"));
        // Finding the hidden state also proves that workbook.xml was read; without it the next
        // check would pass on an empty string.
        QVERIFY(workbook.contains(QStringLiteral("state=\"hidden\"")));
        QVERIFY(!workbook.contains(QStringLiteral("_xlnm.Print_Area")));
        QVERIFY(readText(check + QStringLiteral("/xl/sharedStrings.xml")).contains(QStringLiteral(">Tổng</t>")));
    }

    void spreadsheetToPdfInVietnameseLocale()
    {
        // The locale profile examined at the end depends on this language, so a different default
        // should fail here and not later in a less obvious place.
        QCOMPARE(currentLanguage(), AppLanguage::vi);
        const QString book = m_env->path(QStringLiteral("Sổ.xlsx"));
        QVERIFY(test::writeWorkbookWithHiddenSheet(book, QStringLiteral("Doanh thu"), QStringLiteral("Bí mật")));
        const QString job = newJob(*m_env, QStringLiteral("sheet"));
        const auto produced = convertThroughLibreOffice(book, job, QStringLiteral("pdf"), withOffice());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        QCOMPARE(produced.value().first().name, QStringLiteral("Sổ.pdf"));
        const QString text = test::pdfText(produced.value().first().temp);
        // The visible text is checked first because a PDF that yields no text would satisfy the
        // check for the hidden sheet's words. The extracted text is the failure message, to show
        // what was exported.
        QVERIFY2(text.contains(QStringLiteral("Doanh thu")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Bí mật")), qPrintable(text));

        // The test never writes this profile itself. Its settings are expected as a side effect of
        // the conversion, which is why they are read last.
        const QString profile = *officeProfileFolder(QStringLiteral("vi-VN"));
        const QString settings = readText(profile + QStringLiteral("/user/registrymodifications.xcu"));
        QVERIFY(settings.contains(QStringLiteral("<value>vi-VN</value>")));
        QVERIFY(settings.contains(QStringLiteral("ooSetupSystemLocale")));
    }

    void brokenWorkbookFallsBackToTheUsersFile()
    {
        // Not a ZIP package: preparing gives nothing, so the user's own file is exported.
        const QString csv = m_env->path(QStringLiteral("Bảng.csv"));
        QVERIFY(test::writeFile(csv, "Tên,Số\nAn,1\n"));
        const QString job = newJob(*m_env, QStringLiteral("csv"));
        QCOMPARE(fixSpreadsheetForPDF(csv, job, soffice), std::nullopt);
        // A preparation that gives up must leave nothing behind, as the same job folder is used
        // for the real conversion next.
        QVERIFY(QDir(job).isEmpty());
        const auto produced = convertThroughLibreOffice(csv, job, QStringLiteral("pdf"), withOffice());
        QVERIFY2(produced.ok(), produced.ok() ? "" : qPrintable(produced.error().message.text()));
        QVERIFY(test::pdfText(produced.value().first().temp).contains(QStringLiteral("An")));
    }

    // Builds a package with one entry that climbs out of its folder and one that is a symbolic
    // link. Preparation must return nothing and leave neither of them on disk.
    void hostileWorkbookIsNotPrepared()
    {
        const QString job = newJob(*m_env, QStringLiteral("hostile/job"));
        // The job folder was created first, and with it the "hostile" folder that this workbook is
        // written to.
        const QString book = m_env->path(QStringLiteral("hostile/Evil.xlsx"));
        QVERIFY(test::writeZip(book,
                               {{QStringLiteral("xl/workbook.xml"), "<workbook/>"},
                                {QStringLiteral("../../escaped.xml"), "x"},
                                {QStringLiteral("xl/link"), "/etc", true}}));
        QCOMPARE(fixSpreadsheetForPDF(book, job, soffice), std::nullopt);
        // Two steps up from the job folder lead to the environment's root, and two steps up from
        // the job's sheet-stage folder lead to "hostile". Both places are checked, so the result
        // does not depend on which folder the entry is resolved against.
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("escaped.xml"))));
        QVERIFY(!QFile::exists(m_env->path(QStringLiteral("hostile/escaped.xml"))));
        QVERIFY(!QFileInfo(job + QStringLiteral("/sheet-stage/xl/link")).isSymLink());
    }

    // Each row gives a preset, a source name, the expected output name and text to look for; an
    // empty last column skips the text check. The row's name also becomes a folder name, so it
    // must be unique and valid as one. That is what lets two rows use the same "Thư.docx".
    void actionEndToEnd_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("contains");
        QTest::newRow("spreadsheet to pdf") << "sp.pdf"
                                            << "Quý.xlsx"
                                            << "Quý.pdf"
                                            << "";
        QTest::newRow("markdown to docx") << "doc.docx"
                                          << "Ghi chú.md"
                                          << "Ghi chú.docx"
                                          << "";
        QTest::newRow("docx to text") << "doc.txt"
                                      << "Thư.docx"
                                      << "Thư.txt"
                                      << "Kính gửi anh Bình";
        QTest::newRow("docx to pdf") << "doc.pdf"
                                     << "Thư.docx"
                                     << "Thư.pdf"
                                     << "";
    }

    void actionEndToEnd()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QString, contains);
        const QString folder = newJob(*m_env, QStringLiteral("e2e/") + QTest::currentDataTag());
        const QString path = folder + QLatin1Char('/') + source;
        // The suffix decides which fixture is written; whatever is neither .xlsx nor .docx becomes
        // Markdown. QVERIFY expands to a single statement, so the unbraced else branches bind as
        // they appear.
        if (source.endsWith(QLatin1String(".xlsx")))
            QVERIFY(test::writeWorkbookWithHiddenSheet(path, QStringLiteral("Doanh thu"), QStringLiteral("Bí mật")));
        else if (source.endsWith(QLatin1String(".docx")))
            QVERIFY(test::writeDocx(path, QStringLiteral("Kính gửi anh Bình")));
        else
            QVERIFY(test::writeFile(path, "# Tiêu đề\nMột dòng.\n"));
        const ConvertOutcome outcome = test::runPreset(presetId, {path}, withOffice());
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        // Comparing the whole list demands exactly one output, in the source's own folder.
        QCOMPARE(outcome.outputs, QStringList({folder + QLatin1Char('/') + result}));
        if (!contains.isEmpty())
            QVERIFY(readText(outcome.outputs.first()).contains(contains));
        if (result.endsWith(QLatin1String(".txt"))) {
            // The raw bytes are read again because QString::fromUtf8() drops a leading byte order
            // mark, so readText() could not reveal one.
            QFile text(outcome.outputs.first());
            QVERIFY(text.open(QIODevice::ReadOnly));
            QVERIFY(text.read(1) != "\xEF"); // no byte-order mark
        }
    }

    // Starts two conversions at once into the same job folder. Neither call names a profile, so
    // convertWithLibreOffice() has to arrange its use so that both finish.
    void twoRunsOnOneProfileBothSucceed()
    {
        QStringList sources;
        for (int i = 0; i < 2; ++i) {
            const QString docx = m_env->path(QStringLiteral("parallel-%1.docx").arg(i));
            QVERIFY(test::writeDocx(docx, QStringLiteral("Tài liệu số %1").arg(i)));
            sources.append(docx);
        }
        const QString job = newJob(*m_env, QStringLiteral("parallel"));
        auto first = QtConcurrent::run([&] { return convertWithLibreOffice(sources[0], job, "pdf", soffice); });
        auto second = QtConcurrent::run([&] { return convertWithLibreOffice(sources[1], job, "pdf", soffice); });
        // Both results are awaited before any check can return early. The lambdas hold references
        // to sources and job, which must outlive the two runs.
        const auto a = first.result();
        const auto b = second.result();
        QVERIFY2(a.ok(), a.ok() ? "" : qPrintable(a.error().message.text()));
        QVERIFY2(b.ok(), b.ok() ? "" : qPrintable(b.error().message.text()));
        // Each PDF must hold its own source's number, so mixed-up outputs fail as well.
        QVERIFY(test::pdfText(a.value().temp).contains(QStringLiteral("Tài liệu số 0")));
        QVERIFY(test::pdfText(b.value().temp).contains(QStringLiteral("Tài liệu số 1")));
    }
};

// Runs with a QCoreApplication, so the tests themselves need no display.
QTEST_GUILESS_MAIN(LibreOfficeTest)
#include "tst_LibreOffice.moc"
