/*
 * Checks the drawing of PDF pages in a helper process: images must match what PdfDocument renders
 * in this process, and limits, cancelling, dead helpers and replaced files must give the right
 * status. The tests build their files in a fresh TestEnvironment, draw through a PdfPageDrawer,
 * then look at the status, the image and helperProcess(), which is 0 when no helper runs. Time
 * limit, idle time and helper program are static settings shared between drawers, so cleanup()
 * puts them back. Reading /proc ties the tests to Linux.
 */
#include "CancelToken.h"
#include "PdfDocument.h"
#include "PdfFixtures.h"
#include "PdfPageDrawer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <future>
#include <unistd.h>

using namespace qb;
using namespace qb::test;
using namespace std::chrono_literals;

namespace {

// Children of this process that ended and were not collected.
QList<qint64> zombieChildren()
{
    QList<qint64> zombies;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    // The listing also holds folders that are not processes, and a process may end after it was
    // taken; a stat that cannot be opened is skipped.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // Counting from the last ')' gets past the name. For "42 (my (x) app) Z 7 1" the text two
        // characters after it is "Z 7 1", so fields[0] is the state Z, a zombie, and fields[1] the
        // parent's id 7.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
            zombies.append(entry.toLongLong());
    }
    return zombies;
}

} // namespace

class PdfPageDrawerTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    // Qt Test calls this after each test and each data row, also when a failed check returned
    // early, so a short limit or a scripted helper does not reach the next one.
    void cleanup()
    {
        PdfPageDrawer::setPageTimeLimit(PdfPageDrawer::defaultPageTimeLimit);
        PdfPageDrawer::setIdleTime(PdfPageDrawer::defaultIdleTime);
        PdfPageDrawer::setProgram({});
        m_env.reset();
    }

    void drawsPagesAsTheEngineDoes()
    {
        const QString path = m_env->path("pages.pdf");
        QVERIFY(writePdf(path, {letter, landscape}));
        const PdfDocument document = PdfDocument::open(path);
        PdfPageDrawer drawer(path);
        for (int page = 0; page < 2; ++page) {
            // The page is fitted into 240 by 320 with its proportions kept: one of 600 by 300
            // would become 240 by 120, as the width is reached first.
            const QSize pixels = document.displayedSize(page).scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize();
            const PageDrawing drawing = drawer.draw(page, pixels);
            QCOMPARE(int(drawing.status), int(PageDrawStatus::drawn));
            QCOMPARE(drawing.image, document.renderPage(page, pixels));
        }
        // One helper answered both, under a limit of its address space.
        QVERIFY(drawer.helperProcess() > 0);
        QFile limits(QStringLiteral("/proc/%1/limits").arg(drawer.helperProcess()));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        QByteArray line;
        // Without such a line the result stays empty, which the next check catches. The line shows
        // a soft and a hard limit, and neither may be unlimited.
        for (const QByteArray &limit : limits.readAll().split('\n'))
            line = limit.startsWith("Max address space") ? limit : line;
        QVERIFY(!line.isEmpty());
        QVERIFY2(!line.contains("unlimited"), line.constData());
    }

    void drawsBytesHeldInMemory()
    {
        const QString path = m_env->path("page.pdf");
        QVERIFY(writePdf(path, {letter}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto drawer = PdfPageDrawer::forBytes(file.readAll());
        QVERIFY(drawer);
        // Taken now because the path is needed after the drawer is gone: the file made for the
        // bytes must last as long as the drawer and be removed with it.
        const QString copy = drawer->path();
        QVERIFY(QFile::exists(copy));
        QCOMPARE(drawer->draw(0, QSize(61, 79)).image, PdfDocument::open(path).renderPage(0, QSize(61, 79)));
        drawer.reset();
        QVERIFY(!QFile::exists(copy));
    }

    // A drawer told which file its document opened draws that file only: another saved over it
    // since (as a merge saved over one of its inputs) is not drawn as if it were the same.
    void drawsOnlyTheFileTheDocumentOpened()
    {
        const QString path = m_env->path("input.pdf"), other = m_env->path("other.pdf");
        QVERIFY(writePdf(path, {letter}));
        const PdfDocument document = PdfDocument::open(path);
        QVERIFY(!document.fileIdentity().isEmpty());
        QVERIFY(PdfPageDrawer(path, document.fileIdentity()).draw(0, QSize(61, 79)).isDrawn());
        QVERIFY(writePdf(other, {landscape}));
        // ::rename() replaces the existing file in one step, which QFile::rename() refuses to do.
        // The first file lives on only for those who hold it open.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        QCOMPARE(int(PdfPageDrawer(path, document.fileIdentity()).draw(0, QSize(61, 79)).status),
                 int(PageDrawStatus::unreadable));
        // With the identity of the new file the same path is drawn again, so the refusal above
        // came from the identity and not from the file.
        QCOMPARE(PdfPageDrawer(path, PdfDocument::open(path).fileIdentity()).draw(0, QSize(79, 61)).image,
                 PdfDocument::open(path).renderPage(0, QSize(79, 61)));
    }

    // A drawer made from a document draws the file the document opened, also after another is
    // saved at its path: the file each helper gets is the one the drawer holds.
    void drawsTheFileItsDocumentOpened_data()
    {
        QTest::addColumn<bool>("madeBefore");
        QTest::addColumn<bool>("drawnBefore");
        QTest::newRow("drawer made after the replacement") << false << false;
        QTest::newRow("first helper after the replacement") << true << false;
        QTest::newRow("helper started again after the replacement") << true << true;
    }
    void drawsTheFileItsDocumentOpened()
    {
        QFETCH(bool, madeBefore);
        QFETCH(bool, drawnBefore);
        const QString path = m_env->path("input.pdf"), other = m_env->path("other.pdf");
        QVERIFY(writePdf(path, {letter}));
        QVERIFY(writePdf(other, {landscape}));
        const PdfDocument document = PdfDocument::open(path);
        const QSize pixels(61, 79);
        std::unique_ptr<PdfPageDrawer> drawer;
        if (madeBefore)
            drawer = std::make_unique<PdfPageDrawer>(document);
        // Needs a drawer already made, so a row may set drawnBefore only together with madeBefore.
        if (drawnBefore)
            QVERIFY(drawer->draw(0, pixels).isDrawn());
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        if (!drawer)
            drawer = std::make_unique<PdfPageDrawer>(document);
        // Ends a helper that got the file before the replacement, so that the draw below has to
        // start another and hand it the file.
        drawer->stop();
        const PageDrawing drawing = drawer->draw(0, pixels);
        QCOMPARE(int(drawing.status), int(PageDrawStatus::drawn));
        QCOMPARE(drawing.image, document.renderPage(0, pixels));
        // The comparison above proves something only if the two files look different at this size.
        QVERIFY(drawing.image != PdfDocument::open(path).renderPage(0, pixels));
    }

    void saysWhyAPageIsNotDrawn()
    {
        const qint64 saved = PdfDocument::drawnContentLimit();
        PdfDocument::setDrawnContentLimit(1 << 20);
        // cleanup() does not restore this limit, and a failed check returns early, so the guard
        // does it.
        const auto restore = qScopeGuard([saved] { PdfDocument::setDrawnContentLimit(saved); });
        const QString inflating = m_env->path("inflating.pdf");
        // 1 << 20 is 1048576 and 3 << 20 is 3145728, three times the limit, while the file itself
        // stays under 100000 bytes: the content counts, not the size on disk.
        QVERIFY(writeFile(inflating, inflatingPage(3 << 20)));
        QVERIFY(QFileInfo(inflating).size() < 100000);
        QCOMPARE(int(PdfPageDrawer(inflating).draw(0, QSize(50, 50)).status), int(PageDrawStatus::tooComplex));

        const QString text = m_env->path("text.pdf");
        QVERIFY(writeFile(text, "not a PDF at all"));
        QCOMPARE(int(PdfPageDrawer(text).draw(0, QSize(50, 50)).status), int(PageDrawStatus::unreadable));

        const QString pages = m_env->path("pages.pdf");
        QVERIFY(writePdf(pages, {letter}));
        // Pages count from 0, so page 1 is past the end of this one-page file. That is a failed
        // draw, not an unreadable file.
        QCOMPARE(int(PdfPageDrawer(pages).draw(1, QSize(50, 50)).status), int(PageDrawStatus::failed));
        for (const PageDrawStatus status : {PageDrawStatus::tooComplex, PageDrawStatus::timedOut,
                                            PageDrawStatus::helperFailed, PageDrawStatus::unreadable})
            QVERIFY(!pageDrawProblem(status).isEmpty());
    }

    // The forced limit is far below what the page needs on any machine, and far above a
    // normal page's drawing, which the same helper does after it.
    void aPageOverTheTimeLimitIsStoppedAndTheNextIsDrawn()
    {
        const QString path = m_env->path("endless.pdf");
        QVERIFY(writeFile(path, endlessPage()));
        // The page passes the content limit, so only the time limit can stop it.
        QVERIFY(PdfDocument::open(path).contentWithin(0, PdfDocument::drawnContentLimit()));
        PdfPageDrawer::setPageTimeLimit(1500ms);
        PdfPageDrawer drawer(path);
        // Whether the helper was still starting or already drawing when the time was up.
        const PageDrawing drawing = drawer.draw(0, QSize(100, 100));
        QCOMPARE(int(drawing.status), int(PageDrawStatus::timedOut));
        QVERIFY(drawing.image.isNull());
        // Compared at once, without retrying: the helper must be gone by the time draw() returns.
        QCOMPARE(drawer.helperProcess(), 0);

        const QString normal = m_env->path("normal.pdf");
        QVERIFY(writePdf(normal, {letter}));
        // Raised so that a slow start of the helper cannot count as a timeout here.
        PdfPageDrawer::setPageTimeLimit(10min);
        PdfPageDrawer next(normal);
        QVERIFY(next.draw(0, QSize(61, 79)).isDrawn());
    }

    void cancelEndsTheDrawAtOnce_data()
    {
        QTest::addColumn<bool>("token");
        QTest::newRow("the drawer's cancel") << false;
        QTest::newRow("a cancel token") << true;
    }
    void cancelEndsTheDrawAtOnce()
    {
        QFETCH(bool, token);
        const QString path = m_env->path("endless.pdf");
        QVERIFY(writeFile(path, endlessPage()));
        PdfPageDrawer drawer(path);
        CancelToken cancel;
        // draw() blocks, so it runs on a thread of its own. The future is declared after the
        // drawer and the token, so on an early return it is destroyed first, and its destructor
        // waits for the draw while both still exist.
        auto drawing = std::async(std::launch::async, [&] {
            return drawer.draw(0, QSize(100, 100), {10min, token ? &cancel : nullptr, {}});
        });
        // Cancelling before a helper exists would not test ending one at work.
        QTRY_VERIFY_WITH_TIMEOUT(drawer.helperProcess() > 0, 60000);
        if (token)
            cancel.cancel();
        else
            drawer.cancel();
        // Far below the time limit: only the cancel can have ended it.
        QCOMPARE(drawing.wait_for(5min), std::future_status::ready);
        QCOMPARE(int(drawing.get().status), int(PageDrawStatus::cancelled));
        QCOMPARE(drawer.helperProcess(), 0);
    }

    void aHelperThatDiedIsStartedAgain()
    {
        const QString path = m_env->path("pages.pdf");
        QVERIFY(writePdf(path, {letter}));
        PdfPageDrawer drawer(path);
        QVERIFY(drawer.draw(0, QSize(61, 79)).isDrawn());
        const qint64 first = drawer.helperProcess();
        QVERIFY(first > 0);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        // Collected as it ends, without waiting for the next draw.
        QTRY_COMPARE(drawer.helperProcess(), 0);
        // A process id of 0 could also mean the drawer merely forgot the helper; no zombie left
        // shows it was waited for.
        QCOMPARE(zombieChildren(), QList<qint64>());
        QVERIFY(drawer.draw(0, QSize(61, 79)).isDrawn());
        QVERIFY(drawer.helperProcess() != first);
        // stop() is not final: the draw after it starts a helper again.
        drawer.stop();
        QCOMPARE(drawer.helperProcess(), 0);
        QVERIFY(drawer.draw(0, QSize(61, 79)).isDrawn());
    }

    // Whether or not the draw found its helper still there (the idle time counts from the
    // helper's greeting), the last helper ends on its own and is collected then.
    void aHelperThatEndsWhileIdleIsCollected()
    {
        const QString path = m_env->path("pages.pdf");
        QVERIFY(writePdf(path, {letter}));
        PdfPageDrawer::setIdleTime(500ms);
        PdfPageDrawer drawer(path);
        // The result is left unchecked because the idle time may run out before the request
        // arrives.
        drawer.draw(0, QSize(61, 79));
        QTRY_COMPARE_WITH_TIMEOUT(drawer.helperProcess(), 0, 60000);
        QCOMPARE(zombieChildren(), QList<qint64>());
        // The drawer keeps working after its helper left. The default idle time keeps the new
        // helper from leaving before this draw reaches it.
        PdfPageDrawer::setIdleTime(PdfPageDrawer::defaultIdleTime);
        QVERIFY(drawer.draw(0, QSize(61, 79)).isDrawn());
    }

    // A helper that dies while drawing a page (as one past its memory limit does) is not asked to
    // draw the page again; the next page starts another.
    void aHelperThatDiesWhileDrawingIsNotAskedAgain()
    {
        const QString path = m_env->path("pages.pdf");
        QVERIFY(writePdf(path, {letter}));
        const QString helper = m_env->path("helper.sh");
        const QString count = m_env->path("starts");
        // Greets, then dies on the first request.
        QVERIFY(writeScript(helper,
                            "echo started >> '" + count.toUtf8()
                                + "'\nprintf '\\0\\0\\0\\0\\1\\0\\0\\0\\0\\0\\0\\0'\n"
                                  "head -c 12 > /dev/null\nkill -9 $$\n"));
        PdfPageDrawer::setProgram(helper);
        PdfPageDrawer drawer(path);
        QCOMPARE(int(drawer.draw(0, QSize(61, 79)).status), int(PageDrawStatus::helperFailed));
        QFile starts(count);
        QVERIFY(starts.open(QIODevice::ReadOnly));
        // The script adds one line each time it starts, so a single newline means that the failed
        // page was not tried with a second helper.
        QCOMPARE(starts.readAll().count('\n'), 1);
    }

    void aHelperThatCannotRunIsReported_data()
    {
        QTest::addColumn<QByteArray>("script");
        // For an empty script the test writes no file, so the program set does not exist.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("exits at once") << QByteArray("exit 1\n");
        // Unlike the helper in the test above, this one dies without reading any of the request.
        QTest::newRow("dies after the greeting")
            << QByteArray("printf '\\0\\0\\0\\0\\1\\0\\0\\0\\0\\0\\0\\0'\nkill -9 $$\n");
    }
    void aHelperThatCannotRunIsReported()
    {
        QFETCH(QByteArray, script);
        const QString path = m_env->path("pages.pdf");
        QVERIFY(writePdf(path, {letter}));
        const QString helper = m_env->path("helper.sh");
        if (!script.isEmpty())
            QVERIFY(writeScript(helper, script));
        PdfPageDrawer::setProgram(helper);
        PdfPageDrawer drawer(path);
        const PageDrawing drawing = drawer.draw(0, QSize(61, 79));
        QCOMPARE(int(drawing.status), int(PageDrawStatus::helperFailed));
        QVERIFY(drawing.image.isNull());
        // The same drawer must succeed now: the program is looked up when a helper starts, not
        // when the drawer is made, and an earlier failure does not stick.
        PdfPageDrawer::setProgram({});
        QVERIFY(drawer.draw(0, QSize(61, 79)).isDrawn());
    }

private:
    // Made anew by init() for each test and data row, so the same file names can be used again
    // without meeting older files.
    std::unique_ptr<TestEnvironment> m_env;
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    PdfPageDrawerTest test;
    // qExec() returns 0 only if no test failed, which makes it the exit code of the program.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PdfPageDrawer.moc"
