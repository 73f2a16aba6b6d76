/*
 * Checks the batch converter on real files in a temporary environment, mostly with made-up
 * conversions, so that naming, placing, trashing and progress are tested without the actual tools.
 * A test writes its sources, adjusts a FakeRoute and calls runOffMain, which runs convertBatch on
 * another thread, waits for it and then delivers the queued progress reports on the main thread.
 * The route writes its results into the job folder it is given; moving them beside the sources
 * under free names is left to convertBatch. Reports must be read after runOffMain returns, since
 * nothing delivers them earlier.
 */
#include "ConvertProgress.h"
#include "FileConverter.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <future>

using namespace qb;

namespace {

// One progress call as plain values. The text is resolved when the call arrives, and the defaulted
// comparison lets whole lists of reports be checked at once.
struct Report {
    int done;
    int total;
    QString detail;
    bool operator==(const Report &) const = default;
};

// Has to be created on the main thread, where its reports are delivered although the batch runs
// elsewhere.
class RecordingProgress final : public ConvertProgress
{
public:
    void update(int done, int total, const LiveText &detail) override
    {
        // Fails the test if a report arrives on the worker thread. In that case the macro returns
        // from this method at once, so the report is not recorded either.
        QVERIFY(QCoreApplication::instance()->thread() == QThread::currentThread());
        reports.append({done, total, detail.text()});
    }
    QList<Report> reports;
};

// Writes to a list it does not own, so a call after its destruction would show there.
class LoggingProgress final : public ConvertProgress
{
public:
    explicit LoggingProgress(QList<Report> &log)
        : m_log(log)
    { }
    void update(int done, int total, const LiveText &detail) override { m_log.append({done, total, detail.text()}); }

private:
    // A reference, so the list must be declared before the receiver and outlive it.
    QList<Report> &m_log;
};

// The marker for a file that cannot be opened keeps it apart from an empty one, so a failed
// comparison shows which of the two happened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A stand-in for the real conversions: writes "<name>:converted" under the name `rename` gives,
// fails for sources whose name contains "bad", and remembers every job folder it was given.
struct FakeRoute {
    // Strips the last extension and no more: "a.b.png" becomes "a.b.jpg". Tests replace this to
    // choose the name the result asks for.
    std::function<QString(const QString &fileName)> rename
        = [](const QString &name) { return QFileInfo(name).completeBaseName() + ".jpg"; };
    // With 1 the result is named by rename. With any other count rename is not used and the
    // results are called 1.png, 2.png and so on.
    int resultsPerFile = 1;
    // Filled on the worker thread and read by the test after the run has been waited for, so it
    // needs no lock.
    QStringList jobFolders;

    // Both functions capture this object, so it must stay alive and in place until the batch has
    // ended. They read its fields when called, not when the routes are built.
    ConversionRoutes routes()
    {
        ConversionRoutes routes;
        routes.convert = [this](const QString &source, const QString &job, const ConvertPreset &,
                                const ConvertOptions &) -> ConvertResult<QList<Produced>> {
            // Noted before the conversion can fail, so tests can check that the folder of a failed
            // file is removed as well.
            jobFolders.append(job);
            const QString name = QFileInfo(source).fileName();
            if (name.contains("bad"))
                return ConvertError{"hỏng: " + name};
            QList<Produced> produced;
            for (int i = 0; i < resultsPerFile; ++i) {
                const QString resultName = resultsPerFile == 1 ? rename(name) : QString("%1.png").arg(i + 1);
                // The file on disk is called out0, out1 and so on, unlike the name asked for in
                // the result. A test can thus tell that the batch uses that name and not the
                // temporary one.
                const QString temp = QDir(job).filePath(QString("out%1").arg(i));
                test::writeFile(temp, (name + ":converted").toUtf8());
                produced.append({temp, resultName});
            }
            return produced;
        };
        // Gets all sources in one call with a single job folder. One source with "bad" in it fails
        // the whole archive, as there is no partial result.
        routes.zipAll = [this](const QStringList &sources, const QString &job,
                               const ConvertOptions &) -> ConvertResult<Produced> {
            jobFolders.append(job);
            if (sources.join(",").contains("bad"))
                return ConvertError{QStringLiteral("nén hỏng")};
            const QString temp = QDir(job).filePath("Archive.zip");
            // No real zip is needed: the batch just moves this file, so a list of the sources will
            // do as content.
            test::writeFile(temp, sources.join(",").toUtf8());
            return Produced{temp, "Archive.zip"};
        };
        return routes;
    }
};

// Without a suffix the preset holds no value at all, which is how the tests express a preset that
// adds nothing to the name.
ConvertPreset presetWith(ConvertAction::Kind kind, std::optional<QString> suffix = {})
{
    ConvertPreset preset;
    preset.id = "test";
    preset.action = ConvertAction::simple(kind);
    preset.suffix = suffix;
    return preset;
}

// Calls convertBatch from a worker thread and returns once it has finished and its reports have
// been delivered. Pass a null progress to run with an empty reporter.
ConvertOutcome runOffMain(const ConvertPreset &preset, const QStringList &paths, bool replace,
                          RecordingProgress *progress, const ConversionRoutes &routes)
{
    ConvertOptions options;
    options.replaceOriginal = replace;
    const ProgressReporter reporter = progress ? progress->reporter() : ProgressReporter();
    // Capturing by reference is fine here because get() below waits for the thread before any of
    // these locals or arguments go away.
    auto future
        = std::async(std::launch::async, [&] { return convertBatch(preset, paths, options, reporter, routes); });
    const ConvertOutcome outcome = future.get();
    // No event loop is running in these tests, so reports posted to the main thread would stay in
    // the queue. The worker has ended by now, so this one call delivers them all.
    QCoreApplication::sendPostedEvents();
    return outcome;
}

// Hidden entries are included so that a job folder left behind would show up in the comparison.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Trashed files keep their content under Trash/files in the data folder, the layout of the
// freedesktop.org Trash. The name is the original one as long as nothing there has it yet.
QString trashed(const test::TestEnvironment &env, const QString &name)
{
    return env.path("data/Trash/files/" + name);
}

} // namespace

class ConvertBatchTest : public QObject
{
    Q_OBJECT
private slots:
    void emptyDropDoesNothing()
    {
        test::TestEnvironment env;
        FakeRoute fake;
        RecordingProgress progress;
        // Two kinds because they take different ways through the routes: image goes file by file,
        // zipOne hands over the whole list at once.
        for (auto kind : {ConvertAction::Kind::image, ConvertAction::Kind::zipOne}) {
            const ConvertOutcome outcome = runOffMain(presetWith(kind), {}, false, &progress, fake.routes());
            QVERIFY(outcome.outputs.isEmpty());
            QVERIFY(outcome.failures.isEmpty());
            QCOMPARE(outcome.okCount, 0);
            QCOMPARE(outcome.trashed, 0);
        }
        // Not even a closing report of 0 of 0 is sent, and no job folder is handed to a route.
        QVERIFY(progress.reports.isEmpty());
        QVERIFY(fake.jobFolders.isEmpty());
    }

    // Each row gives the files already in the folder, the source, the preset's suffix, the name
    // the conversion asks for and the name it must get. A leading "@" in the first column makes a
    // dangling link instead of a file.
    void keptOriginalsGetFreeNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("produced");
        QTest::addColumn<QString>("placed");
        // The suffix goes before the extension, and it is used because photo.jpg would otherwise
        // claim the name of its own source.
        QTest::newRow("suffix when the result bears the source's name") << QStringList{} << "photo.jpg"
                                                                        << "-70"
                                                                        << "photo.jpg"
                                                                        << "photo-70.jpg";
        // Suffix first, number second: photo.jpg becomes photo-70.jpg, which exists, so the result
        // is "photo-70 2.jpg".
        QTest::newRow("suffixed name taken") << QStringList{"photo-70.jpg"} << "photo.jpg"
                                             << "-70"
                                             << "photo.jpg"
                                             << "photo-70 2.jpg";
        // To decide on the suffix, Photo.JPG and photo.jpg count as the same name. The new file
        // keeps the spelling the conversion asked for.
        QTest::newRow("suffix despite letter case") << QStringList{} << "Photo.JPG"
                                                    << "-70"
                                                    << "photo.jpg"
                                                    << "photo-70.jpg";
        // A source called photo.png does not clash with photo.jpg, so the suffix is left out
        // although the preset has one.
        QTest::newRow("no suffix for another name") << QStringList{} << "photo.png"
                                                    << "-70"
                                                    << "photo.jpg"
                                                    << "photo.jpg";
        QTest::newRow("numbered when taken") << QStringList{"photo.jpg"} << "photo.png"
                                             << ""
                                             << "photo.jpg"
                                             << "photo 2.jpg";
        // Numbering starts at 2 and goes up until a name is free: photo.jpg and "photo 2.jpg" are
        // taken, so 3 is used.
        QTest::newRow("next free number") << QStringList{"photo.jpg", "photo 2.jpg"} << "photo.png"
                                          << ""
                                          << "photo.jpg"
                                          << "photo 3.jpg";
        // Unlike the suffix rule, the search for a free name respects letter case: Photo.jpg does
        // not block photo.jpg. The row relies on a case-sensitive file system.
        QTest::newRow("names compare byte for byte") << QStringList{"Photo.jpg"} << "photo.png"
                                                     << ""
                                                     << "photo.jpg"
                                                     << "photo.jpg";
        // Such a link has no target, so a plain existence check would call the name free. The link
        // itself occupies the name and must not be replaced.
        QTest::newRow("a dangling link counts as taken") << QStringList{"@photo.jpg"} << "photo.png"
                                                         << ""
                                                         << "photo.jpg"
                                                         << "photo 2.jpg";
        // With no dot in the name the number goes to the very end.
        QTest::newRow("no extension") << QStringList{"README"} << "README.md"
                                      << ""
                                      << "README"
                                      << "README 2";
        QTest::newRow("suffix without extension") << QStringList{} << "Makefile"
                                                  << "-x"
                                                  << "Makefile"
                                                  << "Makefile-x";
    }
    void keptOriginalsGetFreeNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, source);
        QFETCH(QString, suffix);
        QFETCH(QString, produced);
        QFETCH(QString, placed);
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QDir().mkpath(folder);
        for (const QString &name : existing) {
            if (name.startsWith('@'))
                QVERIFY(QFile::link(env.path("nowhere"), folder + "/" + name.mid(1)));
            else
                QVERIFY(test::writeFile(folder + "/" + name, "existing"));
        }
        QVERIFY(test::writeFile(folder + "/" + source, "original"));
        FakeRoute fake;
        fake.rename = [&](const QString &) { return produced; };
        // An empty column means a preset without a suffix, not one with an empty suffix.
        const auto preset
            = presetWith(ConvertAction::Kind::image, suffix.isEmpty() ? std::nullopt : std::optional<QString>(suffix));
        const ConvertOutcome outcome = runOffMain(preset, {folder + "/" + source}, false, nullptr, fake.routes());
        QCOMPARE(outcome.failures.size(), 0);
        QCOMPARE(outcome.outputs, QStringList{folder + "/" + placed});
        QCOMPARE(readAll(folder + "/" + placed), (source + ":converted").toUtf8());
        // The original must be untouched, even where the result asked for its name.
        QCOMPARE(readAll(folder + "/" + source), QByteArray("original"));
        for (const QString &name : existing) {
            // The links are skipped here since there is no content behind them to compare.
            if (!name.startsWith('@'))
                QCOMPARE(readAll(folder + "/" + name), QByteArray("existing"));
        }
    }

    void failingFileInTheMiddle()
    {
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QStringList paths;
        for (const QString name : {"a.png", "bad.png", "c.png"}) {
            QVERIFY(test::writeFile(folder + "/" + name, "x"));
            paths.append(folder + "/" + name);
        }
        FakeRoute fake;
        RecordingProgress progress;
        const ConvertOutcome outcome
            = runOffMain(presetWith(ConvertAction::Kind::image), paths, false, &progress, fake.routes());
        QCOMPARE(outcome.outputs, (QStringList{folder + "/a.jpg", folder + "/c.jpg"}));
        // The failure carries the file name without its folder, and the message is the route's own
        // text.
        QCOMPARE(outcome.failures, (QList<ConvertFailure>{{"bad.png", QStringLiteral("hỏng: bad.png")}}));
        QCOMPARE(outcome.okCount, 2);
        QCOMPARE(outcome.trashed, 0);
        // A report goes out before each file with the number already dealt with, and a last one
        // without a name closes the run. The failed file counts as done: c.png starts at 2 of 3,
        // not at 1.
        QCOMPARE(progress.reports, (QList<Report>{{0, 3, "a.png"}, {1, 3, "bad.png"}, {2, 3, "c.png"}, {3, 3, ""}}));

        QCOMPARE(fake.jobFolders.size(), 3);
        for (const QString &job : fake.jobFolders) {
            QCOMPARE(QFileInfo(job).absolutePath(), folder); // beside the source, so results are renamed
            // Every job folder is gone afterwards, including that of the file that failed.
            QVERIFY(!QFileInfo::exists(job));
        }
        QCOMPARE(namesIn(folder), (QStringList{"a.jpg", "a.png", "bad.png", "c.jpg", "c.png"}));
    }

    void placementFailureSaysWhatFailedAndWhy()
    {
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QVERIFY(test::writeFile(folder + "/a.png", "x"));
        // A route whose result vanished before it could be placed.
        ConversionRoutes routes;
        routes.convert = [](const QString &, const QString &job, const ConvertPreset &,
                            const ConvertOptions &) -> ConvertResult<QList<Produced>> {
            // Claims a result at a path where nothing was written, so the conversion succeeds and
            // the move into the folder is what fails.
            return QList<Produced>{{QDir(job).filePath("gone"), "a.jpg"}};
        };
        const ConvertOutcome outcome
            = runOffMain(presetWith(ConvertAction::Kind::image), {folder + "/a.png"}, false, nullptr, routes);
        QCOMPARE(outcome.failures.size(), 1);
        // Taken from the C library at run time, so the expected reason matches the system's
        // wording in whatever language it uses.
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        // The message names the target folder by its last part, "work", and not by its full path,
        // followed by the system's reason.
        QCOMPARE(outcome.failures.first().message.text(),
                 localizedFormat("Không lưu được kết quả vào thư mục %@: %@", {"work", reason}));
    }

    void severalResultsKeepTheirOrder()
    {
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QVERIFY(test::writeFile(folder + "/doc.pdf", "x"));
        // Blocks the middle one of the three names. Only that result is renumbered, to "2 2.png",
        // and the list still follows the page order.
        QVERIFY(test::writeFile(folder + "/2.png", "taken"));
        FakeRoute fake;
        fake.resultsPerFile = 3;
        const ConvertOutcome outcome = runOffMain(presetWith(ConvertAction::Kind::pdfToImage), {folder + "/doc.pdf"},
                                                  false, nullptr, fake.routes());
        QCOMPARE(outcome.outputs, (QStringList{folder + "/1.png", folder + "/2 2.png", folder + "/3.png"}));
        // Counts sources, not results: one document that gave three images is 1.
        QCOMPARE(outcome.okCount, 1);
    }

    // The rows cover what happens when the original is to go to the Trash: which name the result
    // gets, whether the original goes, and what remains if the Trash cannot take it.
    void replaceModeTrashesOriginalsAfterPlacing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("produced");
        QTest::addColumn<bool>("trashRefuses");
        QTest::addColumn<QString>("placed"); // empty: the file fails
        QTest::addColumn<int>("trashedCount");
        QTest::addColumn<QStringList>("left"); // what the folder holds afterwards
        // The original is moved away before the name is settled, so the result gets notes.json
        // itself and not "notes 2.json".
        QTest::newRow("same name takes the original's path")
            << "notes.json"
            << "notes.json" << false << "notes.json" << 1 << QStringList{"notes.json"};
        QTest::newRow("other name") << "a.png"
                                    << "a.jpg" << false << "a.jpg" << 1 << QStringList{"a.jpg"};
        QTest::newRow("other letter case is another name")
            << "Notes.json"
            << "notes.json" << false << "notes.json" << 1 << QStringList{"notes.json"};
        // The result is already delivered under its own name, so a refusing Trash costs nothing
        // but the cleanup: the file counts as converted, the trashed count stays at 0 and both
        // files remain.
        QTest::newRow("Trash refuses: the file still counts")
            << "a.png"
            << "a.jpg" << true << "a.jpg" << 0 << QStringList{"a.jpg", "a.png"};
        // Here the result needs the path the original still holds. Since the original cannot be
        // moved away, the file fails and the original stays rather than being overwritten.
        QTest::newRow("Trash refuses a same-named result: the file fails")
            << "notes.json"
            << "notes.json" << true << "" << 0 << QStringList{"notes.json"};
    }
    void replaceModeTrashesOriginalsAfterPlacing()
    {
        QFETCH(QString, source);
        QFETCH(QString, produced);
        QFETCH(bool, trashRefuses);
        QFETCH(QString, placed);
        QFETCH(int, trashedCount);
        QFETCH(QStringList, left);
        test::TestEnvironment env;
        // A plain file sits where the Trash folder would have to be, so no subfolder can be made
        // there and trashing fails.
        if (trashRefuses)
            QVERIFY(test::writeFile(env.path("data/Trash"), "not a folder"));
        const QString folder = env.path("work");
        QVERIFY(test::writeFile(folder + "/" + source, "original"));
        FakeRoute fake;
        fake.rename = [&](const QString &) { return produced; };
        const ConvertOutcome outcome
            = runOffMain(presetWith(ConvertAction::Kind::data), {folder + "/" + source}, true, nullptr, fake.routes());
        QCOMPARE(outcome.trashed, trashedCount);
        // Checked for successes and failures alike, so a leftover job folder or an unplaced result
        // would show in either case.
        QCOMPARE(namesIn(folder), left);
        if (placed.isEmpty()) {
            QCOMPARE(outcome.okCount, 0);
            QCOMPARE(outcome.failures,
                     (QList<ConvertFailure>{{source, localized("Không chuyển được file gốc vào Thùng rác")}}));
            // The name alone would not prove anything here, as original and result share it. The
            // content tells which of the two is there.
            QCOMPARE(readAll(folder + "/" + source), QByteArray("original"));
            // The checks below are for a placed result and do not apply to this row.
            return;
        }
        QCOMPARE(outcome.okCount, 1);
        QCOMPARE(outcome.outputs, QStringList{folder + "/" + placed});
        QCOMPARE(readAll(folder + "/" + placed), (source + ":converted").toUtf8());
        // The Trash has to hold the original's content. With equal names, the converted file could
        // otherwise have been trashed by mistake.
        if (trashedCount == 1)
            QCOMPARE(readAll(trashed(env, source)), QByteArray("original"));
    }

    // Replace is on in the failing row on purpose: a failed archive must not cost the user the
    // originals.
    void zipAllInOne_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("failing");
        QTest::newRow("keep") << false << false;
        QTest::newRow("replace") << true << false;
        QTest::newRow("failing archive") << true << true;
    }
    void zipAllInOne()
    {
        QFETCH(bool, replace);
        QFETCH(bool, failing);
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QStringList paths;
        // The bad name is in the middle, so the failure below can be seen to be filed under the
        // first source and not under the one that caused it.
        const QStringList names = {"one.txt", failing ? "bad.png" : "two.png", "three.pdf"};
        for (const QString &name : names) {
            QVERIFY(test::writeFile(folder + "/" + name, "x"));
            paths.append(folder + "/" + name);
        }
        FakeRoute fake;
        RecordingProgress progress;
        const ConvertOutcome outcome
            = runOffMain(presetWith(ConvertAction::Kind::zipOne), paths, replace, &progress, fake.routes());
        // The archive is a single piece of work, so the total is 1 for three sources and the first
        // name stands for all of them. A failing run sends the same two reports.
        QCOMPARE(progress.reports, (QList<Report>{{0, 1, "one.txt"}, {1, 1, ""}}));
        QCOMPARE(fake.jobFolders.size(), 1);
        QVERIFY(!QFileInfo::exists(fake.jobFolders.first()));
        if (failing) {
            QCOMPARE(outcome.failures, (QList<ConvertFailure>{{"one.txt", QStringLiteral("nén hỏng")}}));
            QCOMPARE(outcome.okCount, 0);
            QCOMPARE(outcome.trashed, 0);
            // The three sources are all still there, and nothing else.
            QCOMPARE(namesIn(folder).size(), 3);
            return;
        }
        QCOMPARE(outcome.outputs, QStringList{folder + "/Archive.zip"});
        // Success counts the three packed sources although there is one output. In replace mode
        // the same number goes to the Trash.
        QCOMPARE(outcome.okCount, 3);
        QCOMPARE(outcome.trashed, replace ? 3 : 0);
        QStringList expected = replace ? QStringList{"Archive.zip"} : QStringList{"Archive.zip"} + names;
        // The names are declared in another order than the listing returns them: three.pdf comes
        // before two.png there.
        expected.sort();
        QCOMPARE(namesIn(folder), expected);
    }

    // Four dropped files are two archives, because the three parts of one set are opened through
    // the first. Extracting each part by itself would give the same content three times.
    void extractionTakesEachSplitSetOnce()
    {
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QStringList paths;
        for (const QString name : {"a.part1.rar", "a.part2.rar", "a.part3.rar", "b.zip"}) {
            QVERIFY(test::writeFile(folder + "/" + name, "x"));
            paths.append(folder + "/" + name);
        }
        FakeRoute fake;
        // Cuts at the first dot, so "a.part1.rar" becomes "a". The default's cut at the last dot
        // would leave "a.part1".
        fake.rename = [](const QString &name) { return QFileInfo(name).baseName(); };
        RecordingProgress progress;
        const ConvertOutcome outcome
            = runOffMain(presetWith(ConvertAction::Kind::extract), paths, false, &progress, fake.routes());
        QCOMPARE(outcome.okCount, 2);
        QCOMPARE(outcome.outputs, (QStringList{folder + "/a", folder + "/b"}));
        // The total is 2 from the very first report, so the extra parts are dropped before the run
        // starts and are not counted as skipped along the way.
        QCOMPARE(progress.reports, (QList<Report>{{0, 2, "a.part1.rar"}, {1, 2, "b.zip"}, {2, 2, ""}}));
    }

    void receiverDestroyedMidRunIsNeverCalled()
    {
        test::TestEnvironment env;
        const QString folder = env.path("work");
        QStringList paths;
        for (const QString name : {"a.png", "b.png"}) {
            QVERIFY(test::writeFile(folder + "/" + name, "x"));
            paths.append(folder + "/" + name);
        }
        QList<Report> log;
        auto receiver = std::make_unique<LoggingProgress>(log);
        // This copy outlives the receiver. The worker goes on using it after the receiver is
        // destroyed, which is the case under test.
        const ProgressReporter reporter = receiver->reporter();

        // The first file's conversion holds the run until the receiver is gone: its first report
        // is queued by then, the later ones are sent after.
        std::promise<void> started, gone;
        std::shared_future<void> receiverGone = gone.get_future().share();
        FakeRoute fake;
        ConversionRoutes routes = fake.routes();
        // The original route is copied into the wrapper before routes.convert is overwritten, so
        // the call at the end reaches the fake and not the wrapper itself. The lambda is mutable
        // because it changes its own first flag.
        routes.convert = [&, convert = routes.convert, first = true](const QString &source, const QString &job,
                                                                     const ConvertPreset &preset,
                                                                     const ConvertOptions &options) mutable {
            // True for the first file and false from then on. A second set_value on the same
            // promise would throw.
            if (std::exchange(first, false)) {
                started.set_value();
                receiverGone.wait();
            }
            return convert(source, job, preset, options);
        };
        auto run = std::async(std::launch::async, [&] {
            return convertBatch(presetWith(ConvertAction::Kind::image), paths, {}, reporter, routes);
        });
        // Until the worker is inside the first conversion, destroying the receiver would not test
        // a run in progress.
        started.get_future().wait();
        // No events are processed before this, so the report already queued for the receiver is
        // still undelivered when it goes.
        receiver.reset();
        // Lets the worker carry on. It must come after the reset, or the later reports could be
        // sent while the receiver still exists.
        gone.set_value();
        const ConvertOutcome outcome = run.get();
        // Delivers whatever is still queued. A report that had survived its receiver would be
        // written to the log here.
        QCoreApplication::sendPostedEvents();
        // Losing the receiver must not stop or fail the conversions: both files are still done.
        QCOMPARE(outcome.okCount, 2);
        QVERIFY(log.isEmpty());
    }

    void missingToolMessageFromTheRouter()
    {
        test::TestEnvironment env;
        const QString source = env.path("work/a.xlsx");
        QVERIFY(test::writeFile(source, "x"));
        ConvertPreset preset = presetWith(ConvertAction::Kind::libreOffice);
        // The one test here that uses the real routes. It expects LibreOffice not to be found, and
        // the router has to answer with the install hint as an ordinary failure of that file.
        const ConvertOutcome outcome = runOffMain(preset, {source}, false, nullptr, standardRoutes());
        QCOMPARE(outcome.failures,
                 (QList<ConvertFailure>{{"a.xlsx", localized("Cần cài LibreOffice để dùng định dạng này")}}));
        // The source is alone in its folder, so failing on a missing tool leaves no job folder
        // behind.
        QCOMPARE(namesIn(env.path("work")), QStringList{"a.xlsx"});
    }
};

// The tests need a QCoreApplication for the main-thread check and for delivering posted reports,
// but no GUI.
QTEST_GUILESS_MAIN(ConvertBatchTest)
#include "tst_ConvertBatch.moc"
