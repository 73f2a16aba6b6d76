#include "AppSettings.h"
#include "AtspiElements.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "FinderContext.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "ManualTime.h"
#include "SearchController.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QDir>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// Quick search and a real file manager (Thunar) in a private headless session: the panel starts
// in the folder Thunar shows, and a result chosen elsewhere takes Thunar there with it selected.
class SearchDesktopTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;

    QString home(const QString &relative) const { return QDir(m_session->home()).filePath(relative); }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        for (const char *file : {"A/first.txt", "A/second.txt", "B/target.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        QVERIFY(m_session->useThunarListView());
    }
    void cleanupTestCase() { m_session.reset(); }

    void panelAndThunarFollowEachOther()
    {
        AtspiElements elements;
        ThunarFileManager thunar(elements);
        const qint64 pid = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("A"))});
        QVERIFY2(test::waitUntil([&] { return thunar.currentFolder() == home(QStringLiteral("A")); }),
                 qPrintable(m_session->log(pid)));

        test::ManualTime time;
        DefaultsStore store(home(QStringLiteral("settings/defaults.plist")));
        IndexSettings folders(store);
        AppSettings settings(store);
        IndexManager index(folders, settings, store);
        QVERIFY(folders.add(home(QStringLiteral("B"))));
        bool indexed = false;
        index.sync(folders.rootURLs());
        index.whenIdle([&indexed] { indexed = true; });
        QVERIFY(test::waitUntil([&] { return indexed; }));

        FinderContext finder(&thunar);
        SearchController controller(settings, index, finder);
        const auto settle = [&] {
            controller.waitForLoads();
            finder.drain();
            QCoreApplication::sendPostedEvents();
        };
        // The start location is the file manager's folder (the default).
        controller.show(false);
        QVERIFY(test::waitUntil([&] {
            settle();
            return !controller.isLoading() && controller.currentFolder();
        }));
        QCOMPARE(controller.currentFolder(), home(QStringLiteral("A")));
        QVERIFY(!controller.notice());
        QCOMPARE(controller.results().size(), 2);

        // A result of the global search in B: Thunar goes to B with the file selected.
        controller.toggleScope();
        controller.typeText(QStringLiteral("target"));
        time.advance(SearchController::kSearchDelay);
        QVERIFY(test::waitUntil([&] {
            settle();
            return !controller.isLoading();
        }));
        QCOMPARE(controller.selectedPath(), home(QStringLiteral("B/target.txt")));
        time.advance(SearchController::kRevealDelay);
        settle();
        time.advance(FinderContext::kRetargetDelay);
        settle();
        QVERIFY(test::waitUntil([&] {
            settle();
            return thunar.selection() == QStringList{home(QStringLiteral("B/target.txt"))};
        }));
        QCOMPARE(thunar.currentFolder(), home(QStringLiteral("B")));
        controller.hide();
        m_session->end(pid);
    }
};

QTEST_GUILESS_MAIN(SearchDesktopTest)
#include "tst_SearchDesktop.moc"
