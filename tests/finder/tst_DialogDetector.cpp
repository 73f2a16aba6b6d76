#include "DialogDetector.h"
#include "Loc.h"
#include "ManualTime.h"
#include "SimDialogs.h"
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QProcess>
#include <QTest>

using namespace qb;

Q_DECLARE_METATYPE(std::shared_ptr<qb::SimElement>)

namespace {

// A chain of `depth` plain elements below `root`, ending in `leaf`.
void hang(const std::shared_ptr<SimElement> &root, int depth, const std::shared_ptr<SimElement> &leaf)
{
    std::shared_ptr<SimElement> at = root;
    for (int i = 1; i < depth; ++i) {
        auto next = SimElement::make(QStringLiteral("panel"));
        at->addChild(next);
        at = next;
    }
    at->addChild(leaf);
}

std::shared_ptr<SimElement> defaultButton()
{
    auto button = SimElement::make(QStringLiteral("push button"), QStringLiteral("Mở"));
    button->set(ax::isDefault, true);
    return button;
}

// A dialog of a toolkit the strict rules do not know: a file view, a drop-down and a text field.
std::shared_ptr<SimElement> foreignDialog(const QString &roleName, bool withDefault)
{
    auto window = SimElement::make(roleName, QStringLiteral("Datei öffnen"));
    window->addChild(SimElement::make(QStringLiteral("tree table")));
    window->addChild(SimElement::make(QStringLiteral("combo box")));
    window->addChild(SimElement::make(QStringLiteral("text"), QStringLiteral("Dateiname:")));
    if (withDefault)
        window->addChild(defaultButton());
    return window;
}

// Runs this folder's test program as `testClass` with `function`; its exit code, or -1.
int runClass(const QString &testClass, const QString &function, const QProcessEnvironment &environment)
{
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(), {testClass, function});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit)
        return -1;
    return run.exitCode();
}

bool someSettingsFileSays(const QString &folder, const QByteArray &text)
{
    QDirIterator files(folder, {QStringLiteral("*.plist")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

const char *const kOnlyReadTheLanguage = "QB_ONLY_READ_THE_LANGUAGE";

} // namespace

// Which windows are Open or Save dialogs, how far the walk looks, and how long verdicts last.
class DialogDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    // The classes of this folder are one program: the language the click decisions leave chosen
    // is theirs, and this class, started after them, still starts in Vietnamese.
    void startsInItsOwnLanguageWhateverAnotherClassChose()
    {
        if (qEnvironmentVariableIsSet(kOnlyReadTheLanguage)) {
            QCOMPARE(Loc::shared().language(), AppLanguage::vi);
            return;
        }
        test::TestEnvironment env;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QCOMPARE(runClass(QStringLiteral("ClickDecisions"), QStringLiteral("hitTexts"), environment), 0);
        QVERIFY2(someSettingsFileSays(env.path(QStringLiteral("config")), "<string>en</string>"),
                 "the click decisions left no English choice to read");
        environment.insert(QString::fromLatin1(kOnlyReadTheLanguage), QStringLiteral("1"));
        QCOMPARE(runClass(QStringLiteral("DialogDetector"), QTest::currentTestFunction(), environment), 0);
    }

    void kinds_data()
    {
        QTest::addColumn<std::shared_ptr<SimElement>>("window");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("kind"); // -1 none, else FileDialog::Kind

        QTest::newRow("gtk chooser") << test::SimGtkChooser().window << false << int(FileDialog::Kind::gtk);
        auto qtDialog = SimElement::make(QStringLiteral("dialog"), QStringLiteral("Open File"));
        hang(qtDialog, 3, SimElement::make(QStringLiteral("text"), QStringLiteral("File name:")));
        QTest::newRow("qt dialog") << qtDialog << false << int(FileDialog::Kind::qt);
        auto qtFrame = SimElement::make(QStringLiteral("frame"), QStringLiteral("Editor"));
        qtFrame->addChild(SimElement::make(QStringLiteral("text"), QStringLiteral("File name:")));
        QTest::newRow("field in a main window") << qtFrame << true << -1;
        QTest::newRow("foreign dialog, strict") << foreignDialog(QStringLiteral("dialog"), true) << false << -1;
        QTest::newRow("foreign dialog, extended")
            << foreignDialog(QStringLiteral("dialog"), true) << true << int(FileDialog::Kind::qt);
        QTest::newRow("foreign dialog without default button")
            << foreignDialog(QStringLiteral("dialog"), false) << true << -1;
        QTest::newRow("main window with default button passes the gate")
            << foreignDialog(QStringLiteral("frame"), true) << true << int(FileDialog::Kind::qt);
        auto plain = foreignDialog(QStringLiteral("frame"), false);
        QTest::newRow("main window, no default button") << plain << true << -1;
    }
    void kinds()
    {
        QFETCH(std::shared_ptr<SimElement>, window);
        QFETCH(bool, extended);
        QFETCH(int, kind);
        const std::optional<FileDialog> dialog = DialogDetector::looksLikeDialog(window, extended);
        QCOMPARE(dialog ? int(dialog->kind) : -1, kind);
        if (dialog && dialog->kind == FileDialog::Kind::qt)
            QCOMPARE(axString(dialog->chooser, ax::roleName), QStringLiteral("text"));
    }

    void walkLimits_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("before"); // plain elements looked at before the chooser's branch
        QTest::addColumn<bool>("found");
        QTest::newRow("depth 9") << 9 << 0 << true;
        QTest::newRow("depth 10") << 10 << 0 << false;
        // The window, 348 siblings, then the chooser: the 350th element looked at.
        QTest::newRow("350th element") << 1 << 348 << true;
        QTest::newRow("351st element") << 1 << 349 << false;
    }
    void walkLimits()
    {
        QFETCH(int, depth);
        QFETCH(int, before);
        QFETCH(bool, found);
        auto window = SimElement::make(QStringLiteral("dialog"));
        for (int i = 0; i < before; ++i)
            window->addChild(SimElement::make(QStringLiteral("label")));
        hang(window, depth, SimElement::make(QStringLiteral("file chooser")));
        QCOMPARE(DialogDetector::looksLikeDialog(window, true).has_value(), found);
    }

    // The focused window is the one asked about; a window that is no dialog is asked again after
    // 1.5 s, a dialog's verdict lasts 10 s.
    void verdictsAreKept()
    {
        test::ManualTime time;
        DialogDetector detector;
        test::SimGtkChooser gtk;
        QVERIFY(detector.findDialog(gtk.application, false));
        gtk.window->removeChild(gtk.chooser); // the tree changes; the verdict stands a while
        time.clock.advance(9.9s);
        QVERIFY(detector.findDialog(gtk.application, false));
        time.clock.advance(200ms);
        QVERIFY(!detector.findDialog(gtk.application, false));
        gtk.window->addChild(gtk.chooser);
        time.clock.advance(1.4s);
        QVERIFY(!detector.findDialog(gtk.application, false));
        time.clock.advance(200ms);
        QVERIFY(detector.findDialog(gtk.application, false));

        gtk.application->remove(ax::focusedWindow);
        QVERIFY(!detector.findDialog(gtk.application, false));
    }

    void cacheHoldsForty()
    {
        test::ManualTime time;
        DialogDetector detector;
        QList<std::shared_ptr<SimElement>> windows;
        for (int i = 1; i <= 41; ++i) {
            windows << SimElement::make(QStringLiteral("frame"));
            windows.last()->setIdentity(i);
            detector.isFileDialog(windows.last(), true);
        }
        QCOMPARE(detector.cacheSize(), DialogDetector::kCacheLimit);
        // The first window's verdict was dropped: a chooser added to it now is seen.
        windows.first()->addChild(SimElement::make(QStringLiteral("file chooser")));
        windows.last()->addChild(SimElement::make(QStringLiteral("file chooser")));
        QVERIFY(detector.isFileDialog(windows.first(), true));
        QVERIFY(!detector.isFileDialog(windows.last(), true));
    }
};

QTEST_GUILESS_MAIN(DialogDetectorTest)
#include "tst_DialogDetector.moc"
