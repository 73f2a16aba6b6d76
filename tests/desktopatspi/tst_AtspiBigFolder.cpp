#include "AtspiElements.h"
#include "DesktopSession.h"
#include "FinderContext.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"
#include "ThunarList.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// A file far down a Thunar list of thousands, revealed as the search panel reveals a result in
// the folder the file manager shows: it is selected and its row scrolled into view, past any
// number of rows read one by one.
class AtspiBigFolderTest : public QObject
{
    Q_OBJECT
    static constexpr int kFiles = 7000;
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<AtspiElements> m_elements;

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        QVERIFY(m_session->useThunarListView());
        m_desktop = PlatformDesktop::installX11();
        m_elements = std::make_unique<AtspiElements>();
    }
    void cleanupTestCase()
    {
        m_elements.reset();
        m_desktop.reset();
        m_session.reset();
    }

    // Names sort by their numbers, as Thunar lists them: "file 6500.txt" is row 6,500 of 7,000.
    void aFileFarDownIsSelectedAndShown()
    {
        const QString folder = QDir(m_session->home()).filePath(QStringLiteral("Bảy nghìn"));
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("file %1.txt").arg(i)), {}));
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder});
        const auto ended = qScopeGuard([&] { m_session->end(thunar); });
        ThunarFileManager fileManager(*m_elements);
        QVERIFY2(test::waitUntil([&] { return fileManager.currentFolder() == folder; }, 60s),
                 qPrintable(m_session->log(thunar)));
        AXElementRef list;
        QVERIFY(
            test::waitUntil([&] { return test::tableRowCount(list = test::thunarList(*m_elements)) == kFiles; }, 120s));

        const QString file = QDir(folder).filePath(QStringLiteral("file 6500.txt"));
        FinderContext context(&fileManager);
        bool selected = false;
        context.revealFile(file, folder, [&] { selected = true; });
        QVERIFY(test::waitUntil([&] { return selected; }, 120s));
        QCOMPARE(fileManager.selection(), QStringList{file});
        const std::optional<QRectF> view = axFrame(list);
        QVERIFY(view && !view->isEmpty());
        std::optional<QRectF> row;
        QVERIFY2(test::waitUntil([&] { return (row = test::selectedRowFrame(list)) && view->contains(row->center()); }),
                 qPrintable(QStringLiteral("row at %1, view at %2 to %3")
                                .arg(row.value_or(QRectF()).y())
                                .arg(view->top())
                                .arg(view->bottom())));
    }
};

QTEST_GUILESS_MAIN(AtspiBigFolderTest)
#include "tst_AtspiBigFolder.moc"
