// Selecting a file far down Thunar's list view through its interface tree, in the headless
// session: folders of 2,000 and 7,000 files, the file 100 rows before the end of each. Prints the
// median and worst time over the runs, and whether the file was selected. Not part of the test
// suite.
// Usage: bench_thunar_select [runs per folder]   (default 5)
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace qb;
using namespace std::chrono_literals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    test::DesktopSession session;
    if (!session.isReady() || !session.useThunarListView()) {
        std::fprintf(stderr, "no desktop session: %s\n", qPrintable(session.error()));
        return 1;
    }
    const auto desktop = PlatformDesktop::installX11();
    AtspiElements elements;
    ThunarFileManager fileManager(elements);
    for (const int files : {2000, 7000}) {
        const QString folder = QDir(session.home()).filePath(QStringLiteral("f%1").arg(files));
        for (int i = 0; i < files; ++i)
            test::writeFile(QDir(folder).filePath(QStringLiteral("file %1.txt").arg(i)), {});
        const qint64 thunar = session.start(QStringLiteral("thunar"), {folder});
        const QString last = QStringLiteral("file %1.txt").arg(files - 1);
        const QString wanted = QStringLiteral("file %1.txt").arg(files - 100);
        // Listed whole once its last file can be selected (every run of the old code reads rows
        // one by one up to its cap, so it never gets there at 7,000: it waits for the folder).
        test::waitUntil([&] { return fileManager.currentFolder() == folder; }, 60s);
        if (!test::waitUntil([&] { return fileManager.selectItem(last); }, 120s))
            test::waitUntil([] { return false; }, 30s);
        QList<double> times;
        int selected = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const bool done = fileManager.selectItem(wanted);
            times << double(clock.nsecsElapsed()) / 1e6;
            selected += done && fileManager.selection() == QStringList{QDir(folder).filePath(wanted)};
        }
        std::sort(times.begin(), times.end());
        std::printf("%d files, \"%s\": median %.0f ms, worst %.0f ms, selected %d of %d\n", files, qPrintable(wanted),
                    times.at(times.size() / 2), times.last(), selected, runs);
        std::fflush(stdout);
        session.end(thunar);
    }
    return 0;
}
