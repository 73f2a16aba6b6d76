/*
 * Follows the result panel from the first report of a job until it goes away: tests call begin(),
 * update(), finish() or showMessage() on a ConvertHUD, then read its model, the HUDViewState made
 * from that model, and the labels and buttons of the real panel. Some run real conversions and
 * archive jobs on another thread and pass the outcome to the same finish(), which covers the way
 * from a tool's failure to the label. Hiding is timed by a manual clock that the tests move. A new
 * ConvertHUD is made for each test row, while the language is shared by the process and goes back
 * to Vietnamese afterwards.
 */
#include "CancelToken.h"
#include "CompressJob.h"
#include "ConvertHUD.h"
#include "ConvertHUDPanel.h"
#include "ConvertHUDView.h"
#include "ConvertPreset.h"
#include "Engines.h"
#include "FileConverter.h"
#include "HUDPlacement.h"
#include "HeifHelper.h"
#include "Loc.h"
#include "ManualTime.h"
#include "Runtime.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <future>
#include <tuple>

using namespace qb;

// Test columns carry their values as meta types, so the list used by placement_data() has to be
// declared as one. The macro must stand outside any namespace, hence the full qb:: name.
Q_DECLARE_METATYPE(QList<qb::ScreenArea>)

namespace {

// Makes URLs from names and creates no file under /tmp/out. An empty list of names gives an empty
// list of URLs, which is how a success without files is tested.
QList<QUrl> files(const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << QUrl::fromLocalFile(QStringLiteral("/tmp/out/") + name);
    return urls;
}

// An unknown id gives a default-made preset and no error here, so a mistyped id shows up later, in
// what the conversion reports.
ConvertPreset presetNamed(const QString &id)
{
    for (const ConvertPreset &preset : ConvertPreset::all())
        if (preset.id == id)
            return preset;
    return {};
}

// Finds the tools of the machine that runs the tests. An empty path in the set stands for a tool
// that isn't there: tests skip when ffmpeg is empty, and one clears sevenZip to act as if 7-Zip
// were missing.
EngineSet installedTools()
{
    return Engines::find(EngineLocations::standard(QDir::homePath()));
}

// Runs a job as the program does, off the GUI thread, while the GUI thread goes on.
template<typename Job> auto offTheGuiThread(Job job)
{
    // The async policy is needed: with the default one the job might be deferred, wait_for() would
    // then never say ready, and get() would run the job on the GUI thread.
    auto run = std::async(std::launch::async, std::move(job));
    // The GUI thread goes on meanwhile; past the limit, get() waits for the job anyway.
    std::ignore = QTest::qWaitFor([&run] { return run.wait_for(0s) == std::future_status::ready; }, 120000);
    // If the job threw, get() throws the same exception here, in the test's own thread.
    return run.get();
}

// What an archive or conversion job hands the result panel.
struct JobReport {
    // Filled from the outcome's outputs by converted() and from its moved list by compressed(), so
    // that tests can treat both kinds of job alike.
    QList<QUrl> outputs;
    QList<ConvertFailure> failures;
    int okCount = 0;
    // Kept as LiveText so that the panel can say a note again in another language after the job
    // has ended; a plain string would stay in the language of the run.
    QList<LiveText> notes;
};

JobReport converted(const QString &presetId, const QString &path)
{
    ConvertOptions options;
    options.engines = installedTools();
    // The lambda refers to local variables and to the arguments. That holds because
    // offTheGuiThread() does not return before the job has ended.
    const ConvertOutcome outcome
        = offTheGuiThread([&] { return convertBatch(presetNamed(presetId), {path}, options, ProgressReporter()); });
    QList<QUrl> outputs;
    for (const QString &output : outcome.outputs)
        outputs.append(QUrl::fromLocalFile(output));
    return {outputs, outcome.failures, outcome.okCount, outcome.notes};
}

// The final name has no extension: the format adds it, as the expected Gói.zip and Gói.7z show.
// The engines are an argument instead of being looked up here, so that a test can leave one out.
JobReport compressed(const QStringList &items, const QString &destination, ArchiveFormat format,
                     const EngineSet &engines)
{
    CompressJobInput input;
    input.items = items;
    input.destination = destination;
    input.finalName = QStringLiteral("Gói");
    input.options.format = format;
    input.engines = engines;
    const CompressJobOutcome outcome = offTheGuiThread([&] { return runCompressJob(input); });
    QList<QUrl> outputs;
    for (const QString &output : outcome.moved)
        outputs.append(QUrl::fromLocalFile(output));
    return {outputs, outcome.failures, outcome.okCount, outcome.notes};
}

// True when the parent folder exists or could be made and mkfifo ended with code 0. Reading a FIFO
// that nobody writes to blocks, which makes it a good example of an item that an archive job has
// to skip.
bool makePipe(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && QProcess::execute(QStringLiteral("mkfifo"), {path}) == 0;
}

// Blocks until the program ends. QProcess::execute() gives a negative number when the program
// can't start or crashes, so both count as false, like any exit code other than 0.
bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Processes (not yet collected or not) whose command line names `path`: a tool at work on it.
QList<qint64> processesNaming(const QString &path)
{
    // /proc holds one numbered folder for each process, and its cmdline file separates the
    // arguments with zero bytes. Splitting there compares whole arguments, so /x/clip.mov does not
    // match /x/clip.mov.tmp. A process that ends after the listing is passed over, because its
    // file no longer opens.
    QList<qint64> found;
    const QByteArray name = QFile::encodeName(path);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(name))
            found.append(pid.toLongLong());
    }
    return found;
}

} // namespace

class ResultPanelTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    test::ManualTime m_time;
    // init() makes a new one before a test row and cleanup() drops it, so no pending hide passes
    // from one row to the next. The clock in m_time stays for the whole class and keeps its time.
    // Declared after m_time, this member is also destroyed before it.
    std::unique_ptr<ConvertHUD> m_hud;

    // The cast is unchecked. It relies on ConvertHUDPanel::install() having run in initTestCase(),
    // and its result is usable only once begin(), finish(), update() or showMessage() has brought
    // up a panel.
    ConvertHUDPanel *panel() const { return static_cast<ConvertHUDPanel *>(m_hud->panel()); }
    // False when there is no panel and also when a panel exists but is ordered out; tests that
    // care about the difference look at panel() as well.
    bool shown() const { return m_hud->panel() && m_hud->panel()->isShown(); }
    // Worked out from the model at the moment of the call, so a test has to ask again after each
    // change instead of keeping the result.
    HUDViewState view() const { return hudViewState(m_hud->model()); }
    // A place of the current test row's own.
    QString rowPath(const QString &name) const
    {
        // The row's tag becomes a folder: in the row "missing volume", in/set.7z turns into
        // missing-volume/in/set.7z below the environment's root. This needs a data-driven test,
        // since otherwise there is no tag to tell the places apart.
        return m_env.path(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-') + u'/' + name);
    }

    // The panel's detail line after a switch to English and after the switch back, a picture of
    // each kept under `name` (spaces and dots made dashes).
    std::pair<QString, QString> detailInEachLanguage(QString name)
    {
        // For example failure-img.png becomes failure-img-png, which savePng() stores as
        // result-panel-failure-img-png-en.png and the same with -vi.
        name.replace(u' ', u'-').replace(u'.', u'-');
        const QLabel *detail = panel()->view()->detailLabel();
        Loc::shared().setLanguage(AppLanguage::en);
        // No event loop runs between setLanguage() and this read, so the label has to take its new
        // text within that call. Callers must come in with Vietnamese set, because that is the
        // language left behind.
        const QString english = detail->text();
        savePng(name + QStringLiteral("-en"));
        Loc::shared().setLanguage(AppLanguage::vi);
        const QString vietnamese = detail->text();
        savePng(name + QStringLiteral("-vi"));
        return {english, vietnamese};
    }

    void savePng(const QString &name)
    {
        QWidget *content = panel()->view();
        const QPixmap content2x = content->grab();
        // Twice the pixels with a ratio of 2 keeps the drawing in the view's own units: a view of
        // 420 by 100 gives an image of 840 by 200, and drawing at 0, 0 still fills it. The
        // background colour shows through wherever the panel is see-through.
        QImage image(content->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor(0x9a, 0xa4, 0xb4));
        QPainter painter(&image);
        painter.drawPixmap(0, 0, content2x);
        painter.end();
        // A failed QVERIFY in a helper records the failure but returns from the helper alone; the
        // calling test goes on.
        QVERIFY(image.save(test::outputFolder() + QStringLiteral("/result-panel-") + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        // Has to run before any test brings up a panel, because panel() casts to this type without
        // asking.
        ConvertHUDPanel::install();
        // HEIC work is done by a separate program whose path the build passes in as
        // QUILLBROOK_HEIF_PROGRAM; imageProgressFollowsTheLanguage() depends on it.
        HeifHelper::setProgram(QStringLiteral(QUILLBROOK_HEIF_PROGRAM));
    }
    void cleanupTestCase() { m_hud.reset(); }
    void init() { m_hud = std::make_unique<ConvertHUD>(); }
    void cleanup()
    {
        m_hud.reset();
        // A failed check returns from a test at once and skips any reset at its end, so the
        // language is put back here, where it happens in either case.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void beginShowsWorkingAndStays()
    {
        // A total of 0 is taken as 1. A single file gets no progress bar, and without a cancel
        // action there is no close button either.
        m_hud->begin(0, QStringLiteral("PNG"), QStringLiteral("anh.heic"));
        QVERIFY(shown());
        QCOMPARE(m_hud->model().state(), HUDModel::State::working);
        QCOMPARE(m_hud->model().title(), QStringLiteral("Đang chuyển sang PNG…"));
        QCOMPARE(m_hud->model().total(), 1);
        QVERIFY(!view().showsProgress);
        QVERIFY(!view().showsClose);
        QVERIFY(!m_hud->isHidePending());
        // A running job has no time limit: a minute passes on the manual clock and the panel is
        // still there.
        m_time.scheduler.advance(60s);
        QVERIFY(shown());
    }

    void progressAdvances()
    {
        m_hud->begin(5, QStringLiteral("PDF"), QStringLiteral("a.docx"));
        QVERIFY(view().showsProgress);
        const QRect before = panel()->frame();
        m_hud->update(2, 5, QString());
        QCOMPARE(m_hud->model().done(), 2);
        QCOMPARE(m_hud->model().detail(), QStringLiteral("a.docx")); // empty detail keeps the old one
        m_hud->update(3, 5, QStringLiteral("b.docx"));
        QCOMPARE(m_hud->model().detail(), QStringLiteral("b.docx"));
        // Just the corner is compared. New text may change the size, but the panel must not jump
        // while the user is reading it.
        QCOMPARE(panel()->frame().topLeft(), before.topLeft());
        savePng(QStringLiteral("working"));
    }

    void finishes_data()
    {
        QTest::addColumn<int>("converted");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("trashed");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<double>("hideAfter");
        const int failure = int(HUDModel::State::failure), success = int(HUDModel::State::success),
                  info = int(HUDModel::State::info);
        QTest::newRow("0 done, 2 failed") << 0 << 2 << 0 << QStringList{} << failure << "Không chuyển đổi được"
                                          << "a.heic: hỏng" << false << 9.0;
        // One failure is enough to decide the outcome: although three files were done and x.png
        // exists, the state is failure, the reveal button stays hidden and the detail tells the
        // first failure. A failed run stays for 9 seconds, a success for 5 and a plain notice for
        // 4.
        QTest::newRow("3 done, 2 failed") << 3 << 2 << 0 << QStringList{"x.png"} << failure << "Xong 3 file, lỗi 2 file"
                                          << "a.heic: hỏng" << false << 9.0;
        QTest::newRow("1 done, original trashed")
            << 1 << 0 << 1 << QStringList{"anh.png"} << success << "Đã chuyển sang PNG"
            << "anh.png · file gốc đã vào Thùng rác" << true << 5.0;
        // The number in the title comes from the converted count, 4, and not from the two outputs.
        // The detail names the first output alone.
        QTest::newRow("4 done") << 4 << 0 << 0 << QStringList{"a.png", "b.png"} << success
                                << "Đã chuyển 4 file sang PNG"
                                << "a.png" << true << 5.0;
        // Without an output there is nothing to reveal, and the empty detail hides its label.
        QTest::newRow("success without files") << 2 << 0 << 0 << QStringList{} << success << "Đã chuyển 2 file sang PNG"
                                               << "" << false << 5.0;
        QTest::newRow("nothing converted, nothing failed")
            << 0 << 0 << 0 << QStringList{} << info << "Không có file nào được chuyển đổi"
            << "" << false << 4.0;
    }
    void finishes()
    {
        QFETCH(int, converted);
        QFETCH(int, failures);
        QFETCH(int, trashed);
        QFETCH(QStringList, outputs);
        QFETCH(double, hideAfter);
        QList<ConvertFailure> failed;
        // The first failure is a.heic and a later one b.heic, so the expected detail shows that
        // the first is the one told.
        for (int i = 0; i < failures; ++i)
            failed << ConvertFailure{i == 0 ? QStringLiteral("a.heic") : QStringLiteral("b.heic"),
                                     QStringLiteral("hỏng")};
        m_hud->begin(converted + failures, QStringLiteral("PNG"), QStringLiteral("a.heic"));
        m_hud->finish(files(outputs), failed, trashed, converted, QStringLiteral("PNG"));
        QTEST(int(m_hud->model().state()), "state");
        QTEST(m_hud->model().title(), "title");
        QTEST(m_hud->model().detail(), "detail");
        QTEST(view().showsReveal, "reveal");
        QVERIFY(view().showsClose);
        // isVisibleTo() asks whether the button would show if the view did, so the answer comes
        // from the button's own state and not from the window's.
        QCOMPARE(panel()->view()->revealButton()->isVisibleTo(panel()->view()), view().showsReveal);
        QCOMPARE(panel()->view()->detailLabel()->isVisibleTo(panel()->view()), !m_hud->model().detail().isEmpty());
        // The row's tag becomes a file name: "0 done, 2 failed" turns into 0-done-2-failed.
        QString name = QString::fromLatin1(QTest::currentDataTag())
                           .replace(QLatin1Char(' '), QLatin1Char('-'))
                           .remove(QLatin1Char(','));
        savePng(name);
        // Tries the limit from both sides: with 5 seconds the panel must still stand at 4.99 and
        // be gone at 5.01. The manual clock makes such a narrow gap reliable and costs no waiting.
        m_time.scheduler.advance(Seconds{hideAfter} - 10ms);
        QVERIFY(shown());
        m_time.scheduler.advance(20ms);
        QVERIFY(!shown());
        QVERIFY(m_hud->panel()); // only ordered out
    }

    void englishTexts()
    {
        Loc::shared().setLanguage(AppLanguage::en);
        m_hud->begin(5, QStringLiteral("PNG"), QStringLiteral("a.heic"));
        m_hud->update(2, 5, QString());
        QCOMPARE(m_hud->model().title(), QStringLiteral("Converting to PNG…"));
        savePng(QStringLiteral("working-en"));
        m_hud->finish(files({"a.png"}), {{QStringLiteral("b.heic"), QStringLiteral("broken")}}, 0, 3,
                      QStringLiteral("PNG"));
        // Checks just that the Vietnamese title is gone, so the English wording can change without
        // breaking the test.
        QVERIFY(m_hud->model().title() != QStringLiteral("Xong 3 file, lỗi 1 file"));
        savePng(QStringLiteral("failure-en"));
        m_hud->finish(files({"a.png"}), {}, 1, 1, QStringLiteral("PNG"));
        // The expected title comes from the same translation lookup that a missing entry would
        // affect too, so the next line makes sure that the result isn't simply the Vietnamese text
        // again.
        QCOMPARE(m_hud->model().title(), localizedFormat(QStringLiteral("Đã chuyển sang %@"), {"PNG"}));
        QVERIFY(m_hud->model().title() != QStringLiteral("Đã chuyển sang PNG"));
        QCOMPARE(panel()->view()->revealButton()->text(), localized(QStringLiteral("Hiện")));
        savePng(QStringLiteral("success-en"));
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void textsFollowTheLanguageWhileShown_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"working", "cancelling", "one done", "several done", "some failed", "none converted",
                                 "nothing to convert", "message"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    // What the panel shows when the language changes under it reads as if told in the new
    // language, and back again; the target's name is itself a translated text.
    void textsFollowTheLanguageWhileShown()
    {
        QFETCH(QString, kind);
        const auto tell = [&kind](ConvertHUD &hud) {
            // Holds a function instead of a text, so the name of the target is looked up again in
            // the current language. A fixed string would leave Vietnamese words inside an English
            // title.
            const LiveText gray([] { return localized(QStringLiteral("Thang xám")); });
            const ConvertFailure broken{QStringLiteral("b.heic"), QStringLiteral("broken")};
            if (kind == "working")
                hud.begin(3, gray, QStringLiteral("a.heic"));
            else if (kind == "cancelling") {
                // The action does nothing, but having one is what makes the run cancellable, so
                // cancelJob() can bring the panel into its cancelling state.
                hud.begin(1, gray, QStringLiteral("a.heic"), [] {});
                hud.cancelJob();
            } else if (kind == "one done")
                hud.finish(files({"a.png"}), {}, 1, 1, gray);
            else if (kind == "several done")
                hud.finish(files({"a.png", "b.png"}), {}, 0, 2, gray);
            else if (kind == "some failed")
                hud.finish(files({"a.png"}), {broken}, 0, 3, gray);
            else if (kind == "none converted")
                hud.finish({}, {broken}, 0, 0, gray);
            else if (kind == "nothing to convert")
                hud.finish({}, {}, 0, 0, gray);
            else
                hud.showMessage(LocalizedText{QStringLiteral("Chưa có định dạng để chuyển đổi")},
                                LocalizedText{QStringLiteral("Loại file này cần cài thêm LibreOffice hoặc ffmpeg (xem "
                                                             "Cài đặt ▸ Donut chuyển đổi).")});
        };
        // Hides the member of the same name inside this test. It joins visibility, title and
        // detail in one list, so a single comparison covers the three.
        const auto shown = [](ConvertHUD &hud) {
            return QStringList{hud.panel()->isShown() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                               hud.model().title(), hud.model().detail()};
        };
        tell(*m_hud);
        const QStringList vietnamese = shown(*m_hud);
        Loc::shared().setLanguage(AppLanguage::en);
        const QStringList switched = shown(*m_hud);
        ConvertHUD toldInEnglish;
        tell(toldInEnglish);
        const QStringList english = shown(toldInEnglish);
        Loc::shared().setLanguage(AppLanguage::vi);
        // One panel was told in Vietnamese and then switched, the other was told in English from
        // the start, and both must read the same. The inequality keeps this from passing when
        // nothing is translated at all, and the last line shows that switching back loses nothing.
        QCOMPARE(switched, english);
        QVERIFY(english != vietnamese);
        QCOMPARE(shown(*m_hud), vietnamese);
    }

    void conversionFailuresFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::newRow("unreadable picture")
            << "img.png"
            << "photo.jpg" << QByteArray("not a picture") << "photo.jpg: Không đọc được ảnh"
            << "photo.jpg: Couldn’t read the image";
        QTest::newRow("broken JSON") << "da.plist"
                                     << "data.json" << QByteArray("{\"a\": ") << "data.json: JSON không hợp lệ"
                                     << "data.json: Invalid JSON";
        // The run uses default options, in which no tools are filled in, so this row fails for
        // want of ffmpeg even on a machine that has it.
        QTest::newRow("tool missing") << "au.mp3"
                                      << "song.wav" << QByteArray("RIFF")
                                      << "song.wav: Cần cài ffmpeg để đọc/ghi định dạng âm thanh này"
                                      << "song.wav: ffmpeg is required to read/write this audio format";
    }
    // A real conversion's failure on the panel is said again in the new language when the
    // language changes while it shows, and back.
    void conversionFailuresFollowTheLanguage()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        const QString path = m_env.path(QStringLiteral("drop/") + file);
        QVERIFY(test::writeFile(path, bytes));
        ConvertPreset preset;
        for (const ConvertPreset &each : ConvertPreset::all())
            if (each.id == presetId)
                preset = each;
        // As the Donut runs it: on a worker thread, with no outside tools found.
        auto run = std::async(std::launch::async,
                              [&] { return convertBatch(preset, {path}, ConvertOptions(), ProgressReporter()); });
        // Unlike offTheGuiThread(), this fails the test when the time is up. The future's
        // destructor then still waits for the job, which matters because the job refers to preset
        // and path; both are declared earlier and so outlive it.
        QVERIFY(QTest::qWaitFor([&run] { return run.wait_for(0s) == std::future_status::ready; }, 60000));
        const ConvertOutcome outcome = run.get();
        m_hud->finish({}, outcome.failures, outcome.trashed, outcome.okCount, QStringLiteral("PNG"));
        const QLabel *detail = panel()->view()->detailLabel();
        QCOMPARE(detail->text(), vietnamese);
        const auto [afterSwitch, afterSwitchBack] = detailInEachLanguage(QStringLiteral("failure-%1").arg(presetId));
        QCOMPARE(afterSwitch, english);
        QCOMPARE(afterSwitchBack, vietnamese);
    }

    // A video cut short (no index) makes ffmpeg fail: the panel says in our words, in either
    // language, that the file may be damaged or incomplete; ffmpeg's own text, with its memory
    // address, goes to the log and never to the panel.
    void damagedVideoIsSaidInOurWords()
    {
        if (installedTools().ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString path = m_env.path(QStringLiteral("drop/clip.mp4"));
        QByteArray bytes = QByteArray::fromHex("000000186674797069736f6d0000020069736f6d6d703431");
        bytes += QByteArray::fromHex("00001008") + QByteArray("mdat") + QByteArray(4096, '\x5a');
        QVERIFY(test::writeFile(path, bytes));
        // Has to be set before the run. It also works as a check: Qt Test fails the test if the
        // expected message never arrives, so this line proves that ffmpeg's own words reached the
        // log.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ffmpeg failed: .*moov atom not found")));
        const JobReport report = converted(QStringLiteral("vi.mov"), path);
        QCOMPARE(report.okCount, 0);
        m_hud->finish(report.outputs, report.failures, 0, report.okCount, QStringLiteral("MOV"));
        const QLabel *detail = panel()->view()->detailLabel();
        const QString vietnamese
            = QStringLiteral("clip.mp4: ffmpeg không đọc được file: file có thể bị hỏng hoặc chưa đầy đủ");
        QCOMPARE(detail->text(), vietnamese);
        const auto [english, back] = detailInEachLanguage(QStringLiteral("failure-damaged-video"));
        QCOMPARE(english, QStringLiteral("clip.mp4: ffmpeg couldn’t read the file: it may be damaged or incomplete"));
        QCOMPARE(back, vietnamese);
    }

    // A run the user stops from the panel's close button ends titled as cancelled, in either
    // language, with no failure shown.
    void cancelledRunSaysSo_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("vi") << int(AppLanguage::vi) << "Đã huỷ" << "Chưa có file nào được tạo";
        QTest::newRow("en") << int(AppLanguage::en) << "Cancelled" << "No files were made";
    }
    void cancelledRunSaysSo()
    {
        QFETCH(int, language);
        Loc::shared().setLanguage(AppLanguage(language));
        const QString path = m_env.path(QStringLiteral("drop/%1/a.png").arg(language));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path));
        ConvertOptions options;
        options.cancel = std::make_shared<CancelToken>();
        // The action and the options share one token, so pressing the button sets the very token
        // that convertBatch() looks at. The lambda keeps its own shared pointer and does not
        // depend on options staying alive.
        m_hud->begin(1, QStringLiteral("JPG"), QStringLiteral("a.png"), [token = options.cancel] { token->cancel(); });
        // Pressed before the conversion starts, so the batch meets a token that is already
        // cancelled and the result does not depend on timing.
        QVERIFY(test::click(panel()->view()->closeButton()));
        const ConvertOutcome outcome = offTheGuiThread(
            [&] { return convertBatch(presetNamed(QStringLiteral("img.jpg")), {path}, options, ProgressReporter()); });
        m_hud->finish({}, outcome.failures, outcome.trashed, outcome.okCount, QStringLiteral("JPG"));
        // Read before the language goes back, since the labels follow it. The checks come after
        // the reset.
        const QString title = panel()->view()->titleLabel()->text();
        const QString detail = panel()->view()->detailLabel()->text();
        Loc::shared().setLanguage(AppLanguage::vi);
        // Stopping is the user's choice, so the run ends as info and not as failure, although
        // finish() receives the outcome's failures as usual.
        QCOMPARE(m_hud->model().state(), HUDModel::State::info);
        QTEST(title, "title");
        QTEST(detail, "detail");
    }

    // Cancelling from the panel while ffmpeg converts a file ends ffmpeg there and then, instead
    // of after the file: the run ends titled as cancelled, with no tool left and nothing made.
    void cancelEndsTheToolAtWork()
    {
        const EngineSet engines = installedTools();
        if (engines.ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString folder = m_env.path(QStringLiteral("cancel-at-work"));
        const QString source = folder + QStringLiteral("/clip.mov");
        QVERIFY(QDir().mkpath(folder));
        // VP9 takes several seconds over these five seconds of video.
        QVERIFY(run(engines.ffmpeg,
                    {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     "testsrc2=size=640x360:rate=25:duration=5", "-c:v", "mpeg4", "-q:v", "5", source}));
        ConvertOptions options;
        options.engines = engines;
        options.cancel = std::make_shared<CancelToken>();
        m_hud->begin(1, QStringLiteral("WEBM"), QStringLiteral("clip.mov"),
                     [token = options.cancel] { token->cancel(); });
        // Started directly and not with offTheGuiThread(), which would return only after the end;
        // here the button has to be pressed while the conversion is running.
        auto conversion = std::async(std::launch::async, [&] {
            return convertBatch(presetNamed(QStringLiteral("vi.webm")), {source}, options, ProgressReporter());
        });
        // The ffmpeg that made the clip has already ended, because run() waits for it. A process
        // that names the clip now is therefore the one started by the conversion.
        const bool toolStarted = QTest::qWaitFor([&] { return !processesNaming(source).isEmpty(); }, 60000);
        // If the check below fails, the test returns and the future's destructor waits for the
        // conversion. Cancelling first keeps that wait from lasting as long as the whole encoding.
        if (!toolStarted)
            options.cancel->cancel();
        QVERIFY2(toolStarted, "ffmpeg never started on the file");
        QVERIFY(test::click(panel()->view()->closeButton()));
        // The press is just a request: the panel says that it is cancelling until finish() reports
        // the end, and only then does the title change.
        QCOMPARE(m_hud->model().detail(), QStringLiteral("Đang huỷ…"));
        QVERIFY(QTest::qWaitFor([&] { return conversion.wait_for(0s) == std::future_status::ready; }, 120000));
        const ConvertOutcome outcome = conversion.get();
        m_hud->finish({}, outcome.failures, outcome.trashed, outcome.okCount, QStringLiteral("WEBM"));
        QCOMPARE(m_hud->model().state(), HUDModel::State::info);
        QCOMPARE(panel()->view()->titleLabel()->text(), QStringLiteral("Đã huỷ"));
        QCOMPARE(panel()->view()->detailLabel()->text(), QStringLiteral("Chưa có file nào được tạo"));
        QCOMPARE(outcome.okCount, 0);
        QVERIFY(outcome.outputs.isEmpty());
        QCOMPARE(processesNaming(source), QList<qint64>());
        // Hidden entries are listed too, so a half-written file with a leading dot would be
        // noticed as well.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("clip.mov")});
    }

    void archiveFailuresFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::newRow("unreadable archive") << "unreadable archive"
                                            << "broken.zip: Không giải nén được file: broken.zip"
                                            << "broken.zip: Couldn’t extract the file: broken.zip";
        // The name before the colon is the volume that was opened, the one after it is the part
        // that isn't there.
        QTest::newRow("missing volume") << "missing volume"
                                        << "set.7z.001: Thiếu phần tiếp theo của file nén: set.7z.002"
                                        << "set.7z.001: The next part of the archive is missing: set.7z.002";
        // The pipe is the sole item, so skipping it leaves nothing to pack and the job fails.
        // Beside an ordinary file the same skip is just a note, as archiveNotesFollowTheLanguage()
        // shows.
        QTest::newRow("only a pipe to pack") << "only a pipe to pack"
                                             << "Gói.zip: Đã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): pipe"
                                             << "Gói.zip: Skipped a special file (device, FIFO or socket): pipe";
        QTest::newRow("no 7-Zip to pack") << "no 7-Zip to pack"
                                          << "Gói.7z: Cần cài 7-Zip để tạo file .7z"
                                          << "Gói.7z: 7-Zip is required to create .7z files";
    }
    // A real archive job's failure on the panel is said again in the new language when the
    // language changes while it shows, and back; names stay as they are.
    void archiveFailuresFollowTheLanguage()
    {
        QFETCH(QString, job);
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        JobReport report;
        if (job == "unreadable archive") {
            QVERIFY(test::writeFile(rowPath("in/broken.zip"), QByteArray("not an archive at all")));
            report = converted(QStringLiteral("ar.extract"), rowPath("in/broken.zip"));
        } else if (job == "missing volume") {
            // Stored without compression, 200 KiB in volumes of 64 KiB make four parts: three full
            // ones hold 192 KiB and the last takes the rest. Removing .002 thus leaves a gap in
            // the middle. With compression the repeated letter would shrink into a single volume
            // and there would be nothing to remove.
            QVERIFY(test::writeFile(rowPath("src/data.bin"), QByteArray(200 * 1024, 'q')));
            QVERIFY(
                run(installedTools().sevenZip, {"a", "-v64k", "-mx0", rowPath("in/set.7z"), rowPath("src/data.bin")}));
            QVERIFY(QFile::remove(rowPath("in/set.7z.002")));
            report = converted(QStringLiteral("ar.extract"), rowPath("in/set.7z.001"));
        } else if (job == "only a pipe to pack") {
            QVERIFY(makePipe(rowPath("in/pipe")));
            report = compressed({rowPath("in/pipe")}, rowPath("out"), ArchiveFormat::zip, installedTools());
        } else {
            QVERIFY(test::writeFile(rowPath("in/a.txt"), "a"));
            // A copy with the path of 7-Zip emptied behaves like a machine without it, whatever is
            // installed.
            EngineSet without7Zip = installedTools();
            without7Zip.sevenZip.clear();
            report = compressed({rowPath("in/a.txt")}, rowPath("out"), ArchiveFormat::sevenZip, without7Zip);
        }
        m_hud->finish(report.outputs, report.failures, 0, report.okCount, QStringLiteral("ZIP"), report.notes);
        const QLabel *detail = panel()->view()->detailLabel();
        QCOMPARE(detail->text(), vietnamese);
        const auto [afterSwitch, afterSwitchBack] = detailInEachLanguage(QStringLiteral("archive-failure-%1").arg(job));
        QCOMPARE(afterSwitch, english);
        QCOMPARE(afterSwitchBack, vietnamese);
    }

    void archiveNotesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        // The detail has the output's name on its first line and the note below. Extraction names
        // the pipe as Dự án/pipe because the archive holds the whole folder; packing is given the
        // pipe itself as an item, so the next row says just pipe.
        QTest::newRow("extracted beside a pipe")
            << "extracted beside a pipe"
            << "Dự án\nĐã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): Dự án/pipe"
            << "Dự án\nSkipped a special file (device, FIFO or socket): Dự án/pipe";
        QTest::newRow("packed beside a pipe") << "packed beside a pipe"
                                              << "Gói.zip\nĐã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): pipe"
                                              << "Gói.zip\nSkipped a special file (device, FIFO or socket): pipe";
    }
    // What a real archive job left out, shown under its output, is said again in the new
    // language when the language changes while it shows, and back.
    void archiveNotesFollowTheLanguage()
    {
        QFETCH(QString, job);
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        QVERIFY(test::writeFile(rowPath("src/Dự án/a.txt"), "a"));
        QVERIFY(makePipe(rowPath("src/Dự án/pipe")));
        QVERIFY(QDir().mkpath(rowPath("in")) && QDir().mkpath(rowPath("out")));
        JobReport report;
        if (job == "extracted beside a pipe") {
            // With -C, bsdtar changes to src before it adds the folder, so the entries begin with
            // Dự án and not with a full path. That is what makes the note read Dự án/pipe.
            QVERIFY(run(QStringLiteral("bsdtar"),
                        {"-cf", rowPath("in/Dự án.tar"), "-C", rowPath("src"), QStringLiteral("Dự án")}));
            report = converted(QStringLiteral("ar.extract"), rowPath("in/Dự án.tar"));
        } else {
            report = compressed({rowPath("src/Dự án/a.txt"), rowPath("src/Dự án/pipe")}, rowPath("out"),
                                ArchiveFormat::zip, installedTools());
        }
        // Leaving out the pipe is no failure as long as the ordinary file got through; it is told
        // as a note.
        QVERIFY(report.failures.isEmpty());
        m_hud->finish(report.outputs, report.failures, 0, report.okCount, QStringLiteral("ZIP"), report.notes);
        const LineLimitedLabel *detail = panel()->view()->detailLabel();
        QCOMPARE(detail->text(), vietnamese);
        // Two lines at most, none cut in height: the output's name, then the note cut short.
        const auto shownWhole = [detail](const QString &said) {
            // text() gives the full wording, while shownLines() gives what fits. The first line
            // must be the part before the line break, uncut, the last must end in an ellipsis, and
            // the label must be tall enough for two lines of its font.
            const QStringList lines = detail->shownLines();
            return lines.size() == 2 && lines.first() == said.section(u'\n', 0, 0) && lines.last().endsWith(u'…')
                && detail->height() >= 2 * detail->fontMetrics().lineSpacing();
        };
        QVERIFY(shownWhole(vietnamese));
        // The switch is made here and not by detailInEachLanguage(), because the lines have to be
        // measured while English is showing.
        Loc::shared().setLanguage(AppLanguage::en);
        QCOMPARE(detail->text(), english);
        QVERIFY(shownWhole(english));
        savePng(QStringLiteral("archive-notes-%1-en").arg(QString(job).replace(u' ', u'-')));
        Loc::shared().setLanguage(AppLanguage::vi);
        QCOMPARE(detail->text(), vietnamese);
        savePng(QStringLiteral("archive-notes-%1-vi").arg(QString(job).replace(u' ', u'-')));
    }

    void imageProgressFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("vietnamese");
        QTest::addColumn<QString>("english");
        QTest::newRow("to HEIC") << "img.heic"
                                 << "photo.png"
                                 << "photo.png · Đang ghi file…"
                                 << "photo.png · Writing the file…";
        QTest::newRow("from HEIC") << "img.png"
                                   << "photo.heic"
                                   << "photo.heic · Đang giải mã HEIC…"
                                   << "photo.heic · Decoding HEIC…";
    }
    // The stage a real image conversion last reported on the working panel is said again in
    // the new language when the language changes, and back.
    void imageProgressFollowsTheLanguage()
    {
        QFETCH(QString, presetId);
        QFETCH(QString, file);
        QFETCH(QString, vietnamese);
        QFETCH(QString, english);
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(QColor(0x33, 0x88, 0xcc));
        const QString path = rowPath(QStringLiteral("in/") + file);
        QVERIFY(QDir().mkpath(rowPath("in")));
        // The two checks look opposite because the results are: writeHeif() gives something that
        // tests true on an error, while QImage::save() gives true on success.
        if (file.endsWith(".heic"))
            QVERIFY(!writeHeif(picture, path, 0.8));
        else
            QVERIFY(picture.save(path));
        const ConvertPreset preset = presetNamed(presetId);
        m_hud->begin(1, preset.label, file);
        // Taken on the GUI thread and used by the worker. Its reports may reach the panel after
        // the job has returned, so the label is polled below. finish() is not called, which keeps
        // the panel working with the last stage on show.
        const ProgressReporter progress = m_hud->reporter();
        const ConvertOutcome outcome
            = offTheGuiThread([&] { return convertBatch(preset, {path}, ConvertOptions(), progress); });
        QVERIFY2(outcome.failures.isEmpty(), qPrintable(outcome.failures.value(0).message.text()));
        const QLabel *detail = panel()->view()->detailLabel();
        QTRY_COMPARE(detail->text(), vietnamese); // the run's last reports reach the panel
        const auto [afterSwitch, afterSwitchBack] = detailInEachLanguage(QStringLiteral("image-progress-%1").arg(presetId));
        QCOMPARE(afterSwitch, english);
        QCOMPARE(afterSwitchBack, vietnamese);
    }

    void lateUpdateIgnored()
    {
        m_hud->begin(3, QStringLiteral("PNG"), QStringLiteral("a"));
        m_hud->finish(files({"a.png"}), {}, 0, 1, QStringLiteral("PNG"));
        // A worker's report may arrive after the end of its run. It must not turn the finished
        // panel back into a working one, so state and detail stay and done() is 0, not 2.
        m_hud->update(2, 3, QStringLiteral("late"));
        QCOMPARE(m_hud->model().state(), HUDModel::State::success);
        QCOMPARE(m_hud->model().detail(), QStringLiteral("a.png"));
        QCOMPARE(m_hud->model().done(), 0);
    }

    void newBeginCancelsPendingHide()
    {
        m_hud->begin(1, QStringLiteral("PNG"), QStringLiteral("a"));
        m_hud->finish(files({"a.png"}), {}, 0, 1, QStringLiteral("PNG"));
        // A success would hide after 5 seconds. The new run starts at 3, and the next advance goes
        // to 13, well past the old limit; the panel stays because begin() dropped the pending
        // hide.
        m_time.scheduler.advance(3s);
        m_hud->begin(2, QStringLiteral("JPEG"), QStringLiteral("b"));
        m_time.scheduler.advance(10s);
        QVERIFY(shown());
        QCOMPARE(m_hud->model().title(), QStringLiteral("Đang chuyển sang JPEG…"));
    }

    void messageHidesAfterFour()
    {
        m_hud->showMessage(QStringLiteral("Không có định dạng phù hợp"), QStringLiteral("3 file"));
        QCOMPARE(m_hud->model().state(), HUDModel::State::info);
        QCOMPARE(view().symbol, QStringLiteral("info"));
        savePng(QStringLiteral("info"));
        // The limit of 4 seconds from both sides: shown at 3.99, gone at 4.01.
        m_time.scheduler.advance(3.99s);
        QVERIFY(shown());
        m_time.scheduler.advance(20ms);
        QVERIFY(!shown());
    }

    void closeAndRevealOrderOut()
    {
        m_hud->begin(1, QStringLiteral("PNG"), QStringLiteral("a"));
        m_hud->finish(files({"a.png"}), {}, 0, 1, QStringLiteral("PNG"));
        panel()->view()->closeButton()->click();
        QVERIFY(!shown());
        // Closing by hand has to drop the timer too, or it would go off later and could hide the
        // panel of another run.
        QVERIFY(!m_hud->isHidePending());
    }

    // A job started with a cancel action can be stopped from the panel's close button, once;
    // the panel stays until the job reports its end.
    void closeButtonCancelsARunningJob()
    {
        int cancelled = 0;
        // Counts the calls instead of setting a flag, so a second call would be seen.
        m_hud->begin(1, QStringLiteral("ZIP"), QStringLiteral("Báo cáo.zip"), [&] { ++cancelled; });
        QVERIFY(view().showsClose);
        QVERIFY(view().closeCancels);
        QVERIFY(panel()->view()->closeButton()->isVisibleTo(panel()->view()));
        QCOMPARE(panel()->view()->closeButton()->toolTip(), QStringLiteral("Huỷ"));
        savePng(QStringLiteral("working-cancellable"));
        // While the job runs, this button asks it to stop and leaves the panel up, since the job
        // still has to report its end. After finish() the same button closes the panel and no
        // longer calls the action.
        panel()->view()->closeButton()->click();
        QCOMPARE(cancelled, 1);
        QVERIFY(shown());
        QCOMPARE(m_hud->model().detail(), QStringLiteral("Đang huỷ…"));
        QVERIFY(!view().showsClose);
        // The close button is no longer offered, so the second press is made directly on the
        // ConvertHUD.
        m_hud->cancelJob(); // a second press does nothing more
        QCOMPARE(cancelled, 1);
        m_hud->finish({}, {ConvertFailure{QStringLiteral("Báo cáo.zip"), QStringLiteral("Đã huỷ")}}, 0, 0,
                      QStringLiteral("ZIP"));
        QVERIFY(!view().closeCancels);
        panel()->view()->closeButton()->click(); // now only closes
        QCOMPARE(cancelled, 1);
        QVERIFY(!shown());
    }

    void notesFollowTheOutputOnSuccess()
    {
        m_hud->begin(1, QStringLiteral("Giải nén"), QStringLiteral("a.tar"));
        m_hud->finish(files({"a"}), {}, 0, 1, QStringLiteral("Giải nén"),
                      {QStringLiteral("Đã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): fifo"),
                       QStringLiteral("Đã bỏ quyền set-uid/set-gid của tệp: tool")});
        QCOMPARE(m_hud->model().state(), HUDModel::State::success);
        // The notes go on a line of their own below the output's name and are joined with a
        // semicolon.
        QCOMPARE(m_hud->model().detail(),
                 QStringLiteral("a\nĐã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): fifo; "
                                "Đã bỏ quyền set-uid/set-gid của tệp: tool"));
        savePng(QStringLiteral("success-with-notes"));
    }

    void hideReleasesAndNextShowRecreates()
    {
        m_hud->hide(); // no panel: nothing happens
        QVERIFY(!m_hud->panel());
        m_hud->begin(2, QStringLiteral("PNG"), QStringLiteral("a"));
        QVERIFY(shown());
        // The timed hiding in finishes() keeps the panel and just orders it out, but hide() lets
        // go of it, so a pointer from panel() must not be kept across this call. The state of the
        // run lives in the model and survives, which is why the next update() can build a new
        // panel from it.
        m_hud->hide();
        QVERIFY(!m_hud->panel());
        QCOMPARE(m_hud->model().state(), HUDModel::State::working); // the model stays
        // The running job's next report brings the panel back.
        m_hud->update(1, 2, QString());
        QVERIFY(shown());
    }

    void placement_data()
    {
        QTest::addColumn<QList<ScreenArea>>("screens");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("expected");
        // Each screen has its full rectangle and then a smaller usable one. The first loses 25
        // pixels at the top; the second stands to its right, begins 200 pixels higher and loses 40
        // at the bottom.
        const QList<ScreenArea> two{{QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)},
                                    {QRect(1440, -200, 1920, 1080), QRect(1440, -200, 1920, 1040)}};
        // The panel is centred across the usable area and sits 12 below its top: (1440 - 420) / 2
        // = 510 and 25 + 12 = 37. On the second screen this gives 1440 + (1920 - 420) / 2 = 2190
        // and -200 + 12 = -188.
        QTest::newRow("pointer on the first") << two << 0 << QPoint(100, 100) << QRect(510, 37, 420, 100);
        QTest::newRow("pointer on the second") << two << 0 << QPoint(2000, 0) << QRect(2190, -188, 420, 100);
        // The point lies on neither screen, so the primary one decides. It is the second here,
        // index 1, to show that the choice doesn't simply fall on the first.
        QTest::newRow("pointer off screen: primary") << two << 1 << QPoint(-50, -50) << QRect(2190, -188, 420, 100);
        // Even with an empty list and -1 as the primary index there is a usable result: the place
        // that a screen 1440 wide starting at 0, 0 would give.
        QTest::newRow("no screens") << QList<ScreenArea>{} << -1 << QPoint(5, 5) << QRect(510, 12, 420, 100);
    }
    void placement()
    {
        QFETCH(QList<ScreenArea>, screens);
        QFETCH(int, primary);
        QFETCH(QPoint, pointer);
        QTEST(hudFrame(screens, primary, pointer, QSize(420, 100)), "expected");
    }
};

QTEST_MAIN(ResultPanelTest)
#include "tst_ResultPanel.moc"
