/*
 * Tests, with no widget of its own, how a preview listing becomes the rows and texts a user sees.
 * Small listings built by hand go into a PreviewTreeModel, which keeps the rows and the folded
 * folders; a PreviewRowFilter on top of it decides which rows show, and its answer is compared
 * with the free function visibleRows. Further tests pin the choice of icon, page content and file
 * kind. The last two hold background work at semaphores, so that answers arrive in a chosen order
 * and a late one can be seen to be dropped.
 */
#include "EntryPreviewController.h"
#include "Loc.h"
#include "PreviewKinds.h"
#include "PreviewLoader.h"
#include "PreviewRowFilter.h"
#include "PreviewRows.h"
#include "PreviewTreeModel.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <map>

using namespace qb;

namespace {

// Builds an item from its path alone. For "A/B/x.txt" the name is "x.txt" and the depth 2; a path
// without a slash gives lastIndexOf -1, so mid(0) keeps the whole of it as the name. Size, date
// and real URL stay at their defaults.
PreviewItem row(const QString &path, bool folder = false)
{
    PreviewItem item;
    item.relativePath = path;
    item.name = path.mid(path.lastIndexOf('/') + 1);
    item.isDirectory = folder;
    item.depth = int(path.count('/'));
    return item;
}

// A, A/B, A/B/x.txt, A/x.txt, AB, AB/y.txt, Docs, Docs/2024, Docs/2024/Tài liệu.txt,
// đồ.txt, top.txt
QList<PreviewItem> sampleTree()
{
    // The order matters: a folder stands directly before its contents, and the tests address rows
    // by position (0 is A, 1 is A/B, 2 is A/B/x.txt). There are five folders and six files, 11
    // rows in all. AB follows A to catch a fold that compares bare path prefixes.
    return {row("A", true),    row("A/B", true),       row("A/B/x.txt"),
            row("A/x.txt"),    row("AB", true),        row("AB/y.txt"),
            row("Docs", true), row("Docs/2024", true), row("Docs/2024/Tài liệu.txt"),
            row("đồ.txt"),     row("top.txt")};
}

// Turns the row numbers visibleRows returns, which are positions in items, back into paths, so
// that a failed comparison prints something readable.
QStringList pathsOf(const QList<PreviewItem> &items, const QList<int> &rows)
{
    QStringList paths;
    for (int i : rows)
        paths << items[i].relativePath;
    return paths;
}

// Reads the rows through the proxy's own indexes, so the paths come in the order and number a list
// view would get.
QStringList shownPaths(const PreviewRowFilter &rows)
{
    QStringList paths;
    for (int i = 0; i < rows.rowCount(); ++i)
        paths << rows.index(i, 0).data(PreviewTreeModel::RelativePathRole).toString();
    return paths;
}

// Wraps the items as an archive's listing. The source URL stays unset; a test that extracts an
// entry sets it itself.
PreviewResult resultOf(const QList<PreviewItem> &items)
{
    PreviewResult result;
    result.items = items;
    result.isArchive = true;
    return result;
}

} // namespace

// QTest runs the private slots one by one; a slot whose name ends in _data fills a table, and its
// partner then runs once for each row of it. Each test builds its own models, but the language in
// Loc::shared() belongs to the whole process, so a test that switches it has to switch it back.
class PreviewRowsTest : public QObject
{
    Q_OBJECT
    // The settings file that holds the language is the test program's, which every class of the
    // folder runs as: a private one, so a language another class switches to is never read here.
    test::TestEnvironment m_env;

private slots:
    // Each row gives the typed filter, the folded folders and the paths expected to show, in
    // listing order.
    void visibleRows_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("shown");
        const QStringList all = {
            "A",      "A/B",    "A/B/x.txt", "A/x.txt", "AB", "AB/y.txt", "Docs", "Docs/2024", "Docs/2024/Tài liệu.txt",
            "đồ.txt", "top.txt"};
        QTest::newRow("nothing folded") << "" << QStringList() << all;
        QTest::newRow("spaces are no filter") << "  \t " << QStringList() << all;
        // Folding A hides A/B, A/B/x.txt and A/x.txt, which leaves 8 of the 11 rows. AB and
        // AB/y.txt also begin with "A", so a prefix test without the slash would hide them too.
        QTest::newRow("folding A spares its sibling AB")
            << "" << QStringList{"A"}
            << QStringList{"A", "AB", "AB/y.txt", "Docs", "Docs/2024", "Docs/2024/Tài liệu.txt", "đồ.txt", "top.txt"};
        // Folding A/B hides its one file, while A/B itself and its sibling A/x.txt stay.
        QTest::newRow("a nested fold") << "" << QStringList{"A/B"}
                                       << QStringList{"A",        "A/B",    "A/x.txt",   "AB",
                                                      "AB/y.txt", "Docs",   "Docs/2024", "Docs/2024/Tài liệu.txt",
                                                      "đồ.txt",   "top.txt"};
        // A is folded, yet both files below it show: with a filter, a row shows for its own name.
        // Their parent folders are left out because "x." is not in their names.
        QTest::newRow("filter ignores folds") << "x." << QStringList{"A"} << QStringList{"A/B/x.txt", "A/x.txt"};
        // The blanks around the text are dropped and the one inside is kept: " tai LIEU " becomes
        // "tai lieu", which is found in the folded name "tai lieu.txt".
        QTest::newRow("accents and case ignored")
            << " tai LIEU " << QStringList() << QStringList{"Docs/2024/Tài liệu.txt"};
        QTest::newRow("TAI matches tài") << "TAI" << QStringList() << QStringList{"Docs/2024/Tài liệu.txt"};
        // The letter đ has no accent that could be split off, so "đồ.txt" folds to "đo.txt", which
        // does not contain "do.txt".
        QTest::newRow("d is not đ") << "do.txt" << QStringList() << QStringList();
        QTest::newRow("đ matches đ") << "Đồ" << QStringList() << QStringList{"đồ.txt"};
        // Docs/2024 and the file below it have "Docs" in their paths but do not show, so the
        // filter looks at the name and not at the path.
        QTest::newRow("folders match too") << "doc" << QStringList() << QStringList{"Docs"};
    }
    void visibleRows()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, shown);
        const QList<PreviewItem> items = sampleTree();
        const QSet<QString> folded(collapsed.cbegin(), collapsed.cend());
        // The free function is checked first, so a failure here points at the rule itself and a
        // failure further down at the model or the proxy.
        QCOMPARE(pathsOf(items, qb::visibleRows(items, filter, folded)), shown);

        // The list's proxy shows the same rows.
        PreviewTreeModel tree;
        tree.setResult(resultOf(items));
        PreviewRowFilter rows(&tree);
        // The model folds by row, so each path is looked up in the items and its id turned into a
        // row by rowOf. The path has to be one of the sample's, since the position found is used
        // directly as an index.
        for (const QString &path : collapsed)
            tree.toggleCollapsed(
                tree.rowOf(items[int(std::find_if(items.cbegin(), items.cend(),
                                                  [&](const PreviewItem &i) { return i.relativePath == path; })
                                     - items.cbegin())]
                               .id));
        // Set after the folds, so the filter has to override folds that are already in place.
        rows.setFilterText(filter);
        QCOMPARE(shownPaths(rows), shown);
    }

    // The filter's fold rules, for plain ASCII names and for the rest alike.
    void foldedForFilter_data()
    {
        // The expected text is what both sides of a match are reduced to, the typed filter as well
        // as the name.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ASCII capitals") << "Report-2024_FINAL.PDF"
                                        << "report-2024_final.pdf";
        QTest::newRow("ASCII already folded") << "notes.txt"
                                              << "notes.txt";
        // '@' stands just before 'A' in ASCII and '{' just after 'z', so a letter range that is
        // off by one would change them. The tab is kept as well.
        QTest::newRow("ASCII controls and symbols") << "A\tB~{Z}@"
                                                    << "a\tb~{z}@";
        // Ở carries two marks, a horn and a hook, and both go. Đ is only made lower case, to đ.
        QTest::newRow("Vietnamese accents") << "Tài Liệu Ở ĐÂY"
                                            << "tai lieu o đay";
        // Here the accent is a character of its own after the "e"; it has to go just like one
        // built into the letter, so 5 characters become 4.
        QTest::newRow("accent as a combining mark") << QString("Cafe\u0301") << "cafe";
        // It is not spelled out as "ss", so the filter "strasse" does not find this name.
        QTest::newRow("German sharp s stays") << "Straße"
                                              << "straße";
        // The last letter becomes σ too, not the ς written at the end of a word, so a match does
        // not depend on where in the word the letter stands.
        QTest::newRow("Greek final sigma") << "ΟΔΟΣ"
                                           << "οδοσ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void foldedForFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(qb::foldedForFilter(text), folded);
    }

    // One scenario whose steps build on each other. The two model testers are attached before the
    // first listing, so they follow each reset, change and filtering from the start, and Fatal
    // ends the program at the first breach of the item model rules.
    void treeModelUnderTester()
    {
        PreviewTreeModel tree;
        QAbstractItemModelTester treeTester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
        PreviewRowFilter rows(&tree);
        QAbstractItemModelTester rowsTester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Watches from before the listing is set. The count of 1 after the first fold therefore
        // also says that setting a listing gives no dataChanged.
        QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);

        tree.setResult(resultOf(sampleTree()));
        QCOMPARE(rows.rowCount(), 11);
        tree.toggleCollapsed(1); // A/B
        // Folding reports one change, for the folder's own row and the collapsed role alone. The
        // tree model keeps its rows; hiding A/B/x.txt is the proxy's work, which takes the count
        // from 11 to 10.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{PreviewTreeModel::CollapsedRole});
        QVERIFY(tree.index(1).data(PreviewTreeModel::CollapsedRole).toBool());
        QCOMPARE(rows.rowCount(), 10);

        // "Thu gọn": exactly the top-level folders, forgetting A/B.
        tree.collapseAll();
        QCOMPARE(tree.collapsed(), (QSet<QString>{"A", "AB", "Docs"}));
        // Three folded top-level folders and the two top-level files are left.
        QCOMPARE(shownPaths(rows), (QStringList{"A", "AB", "Docs", "đồ.txt", "top.txt"}));
        tree.toggleCollapsed(2); // a file: nothing
        QCOMPARE(tree.collapsed().size(), 3);

        rows.setFilterText("txt");
        QVERIFY(rows.filterActive());
        // All six files contain "txt", and the three folds still in place hide none of them.
        QCOMPARE(rows.rowCount(), 6);
        rows.setFilterText("");
        tree.expandAll();
        QCOMPARE(rows.rowCount(), 11);

        // Collapse A/B, then fold and unfold A: A/B stays folded.
        tree.toggleCollapsed(1);
        tree.toggleCollapsed(0);
        tree.toggleCollapsed(0);
        // Folding A neither adds its subfolders to the set nor removes them, so unfolding it
        // brings back the state below it as it was.
        QCOMPARE(tree.collapsed(), QSet<QString>{"A/B"});
        QVERIFY(!shownPaths(rows).contains("A/B/x.txt"));

        // A new listing starts without the folds of the one before; otherwise a folder of the same
        // name would open folded.
        tree.setResult(resultOf({row("only.txt")}));
        QCOMPARE(rows.rowCount(), 1);
        QVERIFY(tree.collapsed().isEmpty());
        // The item has no size or date set: a file without a size reads as zero, while a missing
        // date is shown as a dash.
        QCOMPARE(tree.index(0).data(PreviewTreeModel::SizeTextRole).toString(), QString("0 KB"));
        QCOMPARE(tree.index(0).data(PreviewTreeModel::DateTextRole).toString(), QString("--"));
    }

    // The folded names are made when a filter first needs them: a filter typed before the
    // listing, or kept while a new listing replaces the rows, matches the new names.
    void filterAcrossNewListings()
    {
        PreviewTreeModel tree;
        QAbstractItemModelTester treeTester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
        PreviewRowFilter rows(&tree);
        QAbstractItemModelTester rowsTester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);

        // With no listing yet there is nothing to match, but the filter has to be kept for the
        // rows that come next.
        rows.setFilterText("TÀI");
        QCOMPARE(rows.rowCount(), 0);
        tree.setResult(resultOf(sampleTree()));
        QCOMPARE(shownPaths(rows), QStringList{"Docs/2024/Tài liệu.txt"});

        // The old match stood at row 8, and this listing has only three rows, so folded names left
        // over from the old listing could not give this result. Both the folder and the file in it
        // match; khac.txt does not.
        tree.setResult(resultOf({row("Tai lieu cu", true), row("Tai lieu cu/TAI.md"), row("khac.txt")}));
        QCOMPARE(shownPaths(rows), (QStringList{"Tai lieu cu", "Tai lieu cu/TAI.md"}));
        rows.setFilterText("");
        QCOMPARE(rows.rowCount(), 3);
        // A filter typed after an empty one has to match the listing now in place.
        rows.setFilterText(".md");
        QCOMPARE(shownPaths(rows), QStringList{"Tai lieu cu/TAI.md"});
    }

    // The names are folded on a worker; with every worker busy, a filter folds them itself
    // instead of waiting behind the busy ones.
    void filterWhileEveryWorkerIsBusy()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        // The jobs refer to these semaphores, so this function must not end before the jobs have.
        QSemaphore started, release;
        const int workers = pool->maxThreadCount();
        // One job for each thread of the pool. Each reports that it has begun and then blocks,
        // which leaves no thread for other work.
        for (int i = 0; i < workers; ++i) {
            runInBackground([&] {
                started.release();
                release.acquire();
            });
        }
        // Passes only when all the jobs are running, so from here on no worker is free.
        started.acquire(workers);

        PreviewTreeModel tree;
        PreviewRowFilter rows(&tree);
        tree.setResult(resultOf(sampleTree()));
        rows.setFilterText("tai");
        // The workers are let go only further down, so a filter that waited for one of them would
        // hang here.
        QCOMPARE(shownPaths(rows), QStringList{"Docs/2024/Tài liệu.txt"});

        // Gives one permit to each blocked job, then waits for them to end, since they use this
        // function's local variables.
        release.release(workers);
        waitForBackgroundWork();
    }

    void rowTexts()
    {
        // A folder with an image's name and a size of its own: the folder flag has to win over
        // both, so the row shows a dash for the size and the folder symbol.
        PreviewItem folder = row("photos.jpg", true);
        folder.size = 4096;
        PreviewResult result = resultOf({folder, row("Docs/2024/a.txt"), row("top.txt")});
        PreviewTreeModel tree;
        tree.setResult(result);
        QCOMPARE(tree.index(0).data(PreviewTreeModel::SizeTextRole).toString(), QString("--"));
        QCOMPARE(tree.index(0).data(PreviewTreeModel::SymbolRole).toString(), QString("folder.fill"));
        // The location is the path without the name: "Docs/2024/a.txt" gives "Docs/2024", and a
        // path without a folder gives the word for the top level.
        QCOMPARE(tree.index(1).data(PreviewTreeModel::ParentLocationRole).toString(), QString("Docs/2024"));
        QCOMPARE(tree.index(2).data(PreviewTreeModel::ParentLocationRole).toString(), QString("(gốc)"));

        // A folder listing: locations relative to the previewed folder.
        PreviewResult folderResult;
        // The rows of a folder carry absolute paths here, so the source folder is cut off the
        // front and the name off the end: "/home/u/Pics/2024/a.png" leaves "2024".
        folderResult.sourceURL = QUrl::fromLocalFile("/home/u/Pics");
        QCOMPARE(parentLocation(row("/home/u/Pics/2024/a.png"), folderResult), QString("2024"));
        QCOMPARE(parentLocation(row("/home/u/Pics/a.png"), folderResult), QString("(gốc)"));
        // The top level, not an "original".
        Loc::shared().setLanguage(AppLanguage::en);
        // The text is kept and Vietnamese set back before the comparison, because a failing
        // QCOMPARE leaves the function at once and would leave English on for the tests after it.
        const QString english = parentLocation(row("/home/u/Pics/a.png"), folderResult);
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(english, QString("(top level)"));
    }

    // The symbol follows the last extension, in either case, unless the item is a folder. A name
    // without an extension and one with an unknown extension share the plain document symbol.
    void icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("PDF in capitals") << "Report.PDF" << false << "doc.richtext.fill";
        QTest::newRow("tar.gz by its last extension") << "backup.tar.gz" << false << "doc.zipper";
        QTest::newRow("no extension") << "README" << false << "doc.fill";
        QTest::newRow("folder named like a photo") << "photos.jpg" << true << "folder.fill";
        QTest::newRow("photo") << "a.heic" << false << "photo.fill";
        QTest::newRow("video") << "a.mkv" << false << "film.fill";
        QTest::newRow("audio") << "a.flac" << false << "music.note";
        QTest::newRow("sheet") << "a.csv" << false << "tablecells.fill";
        QTest::newRow("text") << "a.md" << false << "doc.text.fill";
        QTest::newRow("slides") << "a.pptx" << false << "rectangle.on.rectangle.fill";
        QTest::newRow("code") << "a.json" << false << "chevron.left.forwardslash.chevron.right";
        QTest::newRow("app") << "A.app" << false << "app.fill";
        QTest::newRow("unknown") << "a.xyz" << false << "doc.fill";
    }
    void icons()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, symbol);
        QCOMPARE(iconForExtension(row(name, folder)), symbol);
    }

    // The order of precedence is password, error, rows, empty; the first two rows of the table
    // each set two conditions at once to pin it. The enum travels as an int so that the table
    // needs no type of its own.
    void contentChoice_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("content");
        QTest::newRow("password wins over an error") << true << true << 0 << int(PreviewContent::password);
        QTest::newRow("password with names read") << true << false << 3 << int(PreviewContent::password);
        QTest::newRow("error with rows") << false << true << 3 << int(PreviewContent::unreadable);
        QTest::newRow("rows") << false << false << 3 << int(PreviewContent::list);
        QTest::newRow("nothing") << false << false << 0 << int(PreviewContent::empty);
    }
    void contentChoice()
    {
        QFETCH(bool, password);
        QFETCH(bool, error);
        QFETCH(int, items);
        QFETCH(int, content);
        PreviewResult result;
        result.isPasswordProtected = password;
        // The message being set is what marks an error, so it is left unset in the other cases.
        if (error)
            result.errorMessage = "broken";
        for (int i = 0; i < items; ++i)
            result.items << row(QString::number(i));
        QCOMPARE(int(previewContent(result)), content);
    }

    // Two decisions about the same path: how the window lists it, and how the panel shows it as a
    // single entry. A file that is no archive gets the folder kind of listing.
    void kindDecision_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty with a name ending in "/": a folder
        QTest::addColumn<int>("listing");
        QTest::addColumn<int>("entry");
        // A real picture, encoded in memory, because the "p.dat" row has to be recognised by its
        // bytes alone.
        QByteArray png;
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        // 4 bytes of signature and 26 zeros make 30, the fixed length of a ZIP entry's header.
        const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0'); // a ZIP's first header
        const int folder = int(ListingKind::folder), archive = int(ListingKind::archive);
        const int other = int(EntryPreviewKind::other);
        QTest::newRow("folder named .zip") << "a.zip/" << QByteArray() << folder << other;
        QTest::newRow("zip by content") << "a.bin" << zip << archive << other;
        // The bytes are plain text, yet the name is enough to call it an archive; in the row
        // above, the bytes are enough under a name that says nothing.
        QTest::newRow("TGZ in capitals") << "b.TGZ" << QByteArray("not really") << archive << other;
        QTest::newRow("plain text") << "notes.txt" << QByteArray("hello") << folder << int(EntryPreviewKind::text);
        QTest::newRow("png") << "p.png" << png << folder << int(EntryPreviewKind::image);
        QTest::newRow("png named .dat") << "p.dat" << png << folder << int(EntryPreviewKind::image);
        QTest::newRow("pdf") << "d.pdf" << QByteArray("%PDF-1.4\n%%EOF\n") << folder << int(EntryPreviewKind::pdf);
        QTest::newRow("source code") << "main.cpp" << QByteArray("int main() {}\n") << folder
                                     << int(EntryPreviewKind::text);
        // The literal is split after \x7f because the "E" that follows is a hex digit and would be
        // read as part of the escape. The length, 10, is given because the data holds zero bytes,
        // at which a plain string would end.
        QTest::newRow("binary") << "x.bin"
                                << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10)
                                << folder << other;
    }
    void kindDecision()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, listing);
        QFETCH(int, entry);
        test::TestEnvironment env;
        const QString path = env.path(name);
        if (name.endsWith('/'))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(test::writeFile(path, bytes));
        QCOMPARE(int(listingKind(path)), listing);
        // A folder is not previewed as an entry, so the last column is not compared for it.
        if (!name.endsWith('/'))
            QCOMPARE(int(entryPreviewKind(path)), entry);
    }

    void staleListingIsDropped()
    {
        // Gate 1 holds "second", and gate 0 holds the other names, so "first" and "third" take
        // turns at it. Declared before the loader, the gates also outlive it.
        QSemaphore gates[2];
        PreviewLoader loader([&](const QUrl &url) {
            gates[url.fileName() == "second" ? 1 : 0].acquire();
            PreviewResult result;
            result.title = url.fileName();
            return result;
        });
        QSignalSpy ready(&loader, &PreviewLoader::resultReady);
        loader.prepare(QUrl::fromLocalFile("/x/first"));
        loader.prepare(QUrl::fromLocalFile("/x/second"));
        QVERIFY(loader.isLoading());
        gates[1].release(); // the newer request ends first
        QVERIFY(ready.wait());
        QCOMPARE(ready.last().at(0).value<PreviewResult>().title, QString("second"));
        QVERIFY(!loader.isLoading());
        gates[0].release(); // the older one ends later and is dropped
        // Lets the old job end and delivers what it may have posted to this thread. Without these
        // two steps the count of 1 would be read before the late answer had a chance to arrive.
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ready.size(), 1);

        // The other order: the older one ending first is dropped as well.
        const quint64 third = loader.prepare(QUrl::fromLocalFile("/x/third"));
        loader.finish(third - 1, PreviewResult{});
        QCOMPARE(ready.size(), 1);
        QVERIFY(loader.isLoading());
        gates[0].release();
        QVERIFY(ready.wait());
        QCOMPARE(ready.last().at(0).value<PreviewResult>().title, QString("third"));
    }

    void staleEntryPreviewIsDropped()
    {
        // A semaphore can be neither copied nor moved, and a map builds its values in place. Both
        // entries are made before a worker starts, so the extractor's at() only looks them up and
        // does not change the map from another thread.
        std::map<QString, QSemaphore> gates;
        gates["a.txt"];
        gates["b.txt"];
        EntryPreviewController controller([&](const QString &path, const QUrl &) -> std::optional<QUrl> {
            gates.at(path).acquire();
            return QUrl::fromLocalFile("/extracted/" + path);
        });
        PreviewResult archive = resultOf({row("a.txt"), row("b.txt")});
        archive.sourceURL = QUrl::fromLocalFile("/x/a.zip");
        // The second request replaces the first while both extractions are held at their gates.
        controller.startPreview(archive.items[0], archive);
        controller.startPreview(archive.items[1], archive);
        QVERIFY(controller.isPreparing());
        gates["b.txt"].release();
        QTRY_VERIFY(!controller.isPreparing());
        QCOMPARE(controller.previewURL(), std::optional<QUrl>(QUrl::fromLocalFile("/extracted/b.txt")));
        gates["a.txt"].release(); // ends last, but was asked for first
        // As with the listing, the late answer gets its chance to arrive before the URL is checked
        // again.
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(controller.previewURL(), std::optional<QUrl>(QUrl::fromLocalFile("/extracted/b.txt")));
        QVERIFY(!controller.isPreparing() && !controller.prepareError());

        // A file of a folder shows at once; a failed extraction says so and keeps the panel.
        PreviewItem file = row("/home/u/c.txt");
        file.realURL = QUrl::fromLocalFile("/home/u/c.txt");
        controller.startPreview(file, PreviewResult{});
        QVERIFY(!controller.isPreparing());
        QCOMPARE(controller.previewURL(), file.realURL);
        // The real extraction waits at its gate while its token is finished by hand with no file,
        // which stands for a failure. The error is set, and the URL of c.txt stays in place.
        const quint64 token = controller.startPreview(archive.items[0], archive);
        controller.finishPreparation(token, std::nullopt);
        QCOMPARE(controller.prepareError(), std::optional<QString>("Không giải nén được tệp để xem trước."));
        QCOMPARE(controller.previewURL(), file.realURL);
        // The held extraction now succeeds, but its token is already finished, so the error must
        // remain.
        gates["a.txt"].release();
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        QVERIFY(controller.prepareError()); // that extraction's own late answer changes nothing
        controller.closePreview();
        QVERIFY(!controller.previewURL());
    }
};

QTEST_MAIN(PreviewRowsTest)
#include "tst_PreviewRows.moc"
