#pragma once

#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FinderContext.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "ManualTime.h"
#include "SearchController.h"
#include "SimFileManager.h"
#include "TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QTest>

namespace qb::test {

// Stands in for the panel's view, which arrives with the panel: it records what the controller
// asked of it.
class RecordingPanel final : public SearchPanelHandle
{
public:
    void orderFront() override
    {
        ++fronted;
        shown = true;
    }
    void makeKey() override
    {
        ++madeKey;
        key = true;
    }
    void orderOut() override
    {
        shown = false;
        key = false;
    }
    bool isKey() const override { return key; }

    int fronted = 0, madeKey = 0;
    bool shown = false, key = false;
};

// The file URLs the program asked the desktop to open.
class OpenedUrls final : public QObject
{
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// A controller on its own settings, a real index and a temporary home, on manual time.
struct SearchFixture {
    TestEnvironment env;
    ManualTime time;
    DefaultsStore store{env.path(QStringLiteral("config/defaults.plist"))};
    IndexSettings folders{store};
    AppSettings settings{store};
    IndexManager index{folders, settings, store};
    SimFileManager fileManager; // no window until a test shows one
    FinderContext finder{&fileManager};
    OpenedUrls opened;
    SearchController controller{settings, index, finder};
    int panelsBuilt = 0;
    RecordingPanel *panel = nullptr; // the last one built

    SearchFixture()
    {
        controller.setPanelFactory([this] {
            auto made = std::make_unique<RecordingPanel>();
            panel = made.get();
            ++panelsBuilt;
            return made;
        });
    }

    QString home(const QString &relative = QString()) const
    {
        const QString root = QDir::homePath();
        return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }
    // "name" a file, "name/" a folder, below the home folder.
    void makeTree(const QStringList &entries) const
    {
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(home(entry)));
            else
                QVERIFY(writeFile(home(entry), "x"));
        }
    }
    // Indexes the given folders and waits for the run to end.
    void indexNow(const QStringList &roots)
    {
        for (const QString &root : roots)
            QVERIFY(folders.add(root));
        bool done = false;
        index.sync(folders.rootURLs());
        index.whenIdle([&done] { done = true; });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 20000));
        time.advance(5s); // the memory relief after the run
    }
    // Lets queued main-thread calls, finished loads and file-manager reads run.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            controller.waitForLoads();
            finder.drain();
            QCoreApplication::sendPostedEvents();
        }
    }
    // Gives the simulated file manager a folder of the home with the entries that are on disk.
    void listInFileManager(const QString &relative)
    {
        fileManager.addFolder(home(relative), QDir(home(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
    void showAndSettle(bool fromFinder = false)
    {
        controller.show(fromFinder);
        settle();
    }
    QStringList names() const
    {
        QStringList out;
        for (const FileItem &item : controller.results())
            out << item.name;
        return out;
    }
    int indexOf(const QString &name) const { return int(names().indexOf(name)); }
};

} // namespace qb::test
