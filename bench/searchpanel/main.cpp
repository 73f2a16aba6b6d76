// The quick-search panel on a large index: from the last key of a 3-letter query to the first
// painted rows (median and p95), beside the index search alone for the same queries; then
// scrolling a listed folder of 20,000 entries from top to bottom, one screenful per frame.
// Prints figures only; not part of the test suite.
// Usage: bench_search_panel [names]   (default 1000000)
#include "AppSettings.h"
#include "DefaultsStore.h"
#include "FinderContext.h"
#include "IndexDatabase.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "PrivateTemp.h"
#include "ResultArea.h"
#include "SearchController.h"
#include "SearchPanel.h"
#include "SearchPanelHost.h"
#include "SearchPopupView.h"
#include "SimFileManager.h"
#include "SyntheticTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace qb;

namespace {

// Counts the paints of the list that show rows.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(QListView *list)
        : m_list(list)
    {
        // A scroll area paints its contents on the viewport, so a filter on the list itself would
        // not see the rows being drawn.
        list->viewport()->installEventFilter(this);
    }
    int paintsWithRows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Paints of an empty list are left out, since clearing the query can also repaint the
        // viewport.
        if (event->type() == QEvent::Paint && m_list->model()->rowCount() > 0 && m_list->isVisible())
            ++paintsWithRows;
        // Passes the event on; returning true would keep the list from painting at all.
        return false;
    }

private:
    QListView *m_list;
};

void print(const char *label, const bench::Latency &l)
{
    std::printf("%-44s median %7.2f ms   p95 %7.2f ms   max %7.2f ms\n", label, l.median, l.p95, l.max);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto folder = makePrivateJobFolder(QStringLiteral("bench-search-panel-"));
    if (!folder)
        return 1;
    // Set before the application, the index and the settings exist, so that they work inside the
    // temporary folder and leave the user's own files alone.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (*folder + QLatin1Char('/') + QString::fromLatin1(name)).toUtf8());
    QDir().mkpath(*folder + QStringLiteral("/HOME"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int names = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    {
        QElapsedTimer timer;
        // Started before the rows are generated, so the printed time includes making them and
        // opening the database as well as writing.
        timer.start();
        // The block destroys this database object before the IndexManager below is created.
        IndexDatabase db;
        const QList<IndexDatabase::Row> rows = bench::syntheticRows(names);
        db.upsert(rows, 1);
        std::printf("index of %d names written in %.1f s\n", names, timer.elapsed() / 1000.0);
    }
    DefaultsStore store(*folder + QStringLiteral("/defaults.plist"));
    IndexSettings roots(store);
    roots.add(QStringLiteral("/bench"));
    AppSettings settings(store);
    settings.setValue(AppSettings::Key::qsStartLocation, QSStartLocation::global);
    IndexManager index(roots, settings, store);
    SimFileManager fileManager;
    FinderContext finder(&fileManager);
    SearchController controller(settings, index, finder);
    SearchPanelHost *host = nullptr;
    // The controller receives ownership of the host; the raw pointer kept here only observes it.
    // It stays null until the factory has run, so show must come before the first use of host.
    controller.setPanelFactory([&] {
        auto made = std::make_unique<SearchPanelHost>(controller, SearchPanelHost::Services{index, roots, store, {}});
        host = made.get();
        return made;
    });
    controller.show(false);
    // A fixed size keeps the rows per paint and the height of a screenful the same from run to
    // run.
    host->panel()->resize(720, 520);
    QListView *list = host->view()->resultArea()->list();
    PaintWatch watch(list);
    QLineEdit *field = host->view()->field();
    QTest::qWait(200);

    // Three letters common in the names, and some rarer ones.
    bench::NameMaker maker(11);
    QStringList queries;
    while (queries.size() < 40) {
        const QString name = maker.fileName().toLower();
        // Names shorter than three letters still get a start from pick(1), but mid then returns at
        // most two letters and the size check below rejects them. A name of 10 letters calls
        // pick(7).
        const int at = maker.pick(int(qMax<qsizetype>(1, name.size() - 3)));
        const QString query = name.mid(at, 3);
        // Digits, dots, spaces and accented letters are refused, because each letter is later sent
        // as a single Latin-1 key. The same query may be drawn twice.
        const bool plain
            = std::all_of(query.begin(), query.end(), [](QChar c) { return c.isLower() && c.unicode() < 128; });
        if (query.size() == 3 && plain) // typed as plain keys
            queries << query;
    }
    QList<double> panel, alone;
    for (const QString &query : queries) {
        QElapsedTimer timer;
        timer.start();
        // The result is dropped; only the time counts, as the baseline for the same letters typed
        // into the panel.
        index.search(query, int(settings.qsMaxResults()));
        alone << timer.nsecsElapsed() / 1e6;

        controller.clearQuery();
        // Lets the events from clearing the field run before new keys arrive, so paints left from
        // the last query are not taken for this one's.
        QTest::qWait(50);
        QTest::keyClicks(field, query.left(2));
        // Read before the last key is sent, so a paint that happens while the key is being handled
        // still ends the wait.
        const int before = watch.paintsWithRows;
        QTest::keyClick(field, query.at(2).toLatin1());
        timer.restart();
        // Painting needs the event loop, so it is run in short slices. A query that paints no rows
        // within 5 s is kept as a figure of about 5000 ms, not discarded.
        while (watch.paintsWithRows == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        panel << timer.nsecsElapsed() / 1e6;
    }
    std::printf("3-letter queries on %d names (%lld queries)\n", names, qlonglong(queries.size()));
    print("panel: last key to first painted rows", bench::summarize(panel));
    print("index search alone", bench::summarize(alone));
    // This delay is part of the panel's figures but not of the index search's, so it accounts for
    // some of the gap between them.
    std::printf("the panel waits %.0f ms after the last key before it searches\n",
                SearchController::kSearchDelay / 1ms);

    // A folder of 20,000 entries, scrolled one screenful per frame.
    const QString big = *folder + QStringLiteral("/HOME/big");
    QDir().mkpath(big);
    for (int i = 0; i < 20000; ++i)
        QFile(big + QStringLiteral("/file %1.txt").arg(i)).open(QIODevice::WriteOnly);
    controller.setScope(SearchScope::currentFolder);
    controller.loadFolder(big, false, true);
    QElapsedTimer loading;
    loading.start();
    // Waits for the rows to reach the model as well as for loading to end. After 60 s the run goes
    // on with what is there, and the row count printed next shows it.
    while ((controller.isLoading() || list->model()->rowCount() < 20000) && loading.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("listed %d rows in %.0f ms\n", list->model()->rowCount(), double(loading.elapsed()));
    QScrollBar *bar = list->verticalScrollBar();
    QList<double> frames;
    QElapsedTimer whole;
    whole.start();
    // The step is a height in pixels, so it equals one screenful only while the scroll bar also
    // counts in pixels.
    for (int value = 0; value <= bar->maximum(); value += list->viewport()->height()) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        // repaint draws before it returns; update would only queue the paint, and the frame time
        // would miss it.
        list->viewport()->repaint();
        frames << frame.nsecsElapsed() / 1e6;
    }
    std::printf("scrolled %lld screenfuls in %.0f ms\n", qlonglong(frames.size()), double(whole.elapsed()));
    print("one screenful scrolled and painted", bench::summarize(frames));
    controller.hide();
    QDir(*folder).removeRecursively();
    return 0;
}
