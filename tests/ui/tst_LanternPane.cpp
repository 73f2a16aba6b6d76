/*
 * Drives the Lanternglass settings pane through its buttons and compares what it shows with what
 * registration leaves on disk: a desktop entry, an action in Thunar's file, a Nautilus script and
 * a record. Tests that show the pane make their own TestEnvironment and point BundleInfo at a
 * plug-in folder before they build the view; settle() then lets background checks reach the pills
 * before they are read. The plug-in folder, the path chooser and the language belong to the whole
 * process, so cleanup() puts them back after a test.
 */
#include "AppPanes.h"
#include "BundleInfo.h"
#include "LanternRegistration.h"
#include "LanternSettingsModel.h"
#include "LanternSettingsView.h"
#include "Loc.h"
#include "ManualTime.h"
#include "PaneViewRegistry.h"
#include "SettingsPane.h"
#include "StatusPill.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

// The build has to define LANTERNGLASS_PLUGINS as a string literal with the folder that holds
// Lanternglass.appex.
const QString kPlugIns = QStringLiteral(LANTERNGLASS_PLUGINS);

// Thunar's actions file as a user has it, with an action of their own.
const QByteArray kUserActions = R"(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<submenu></submenu>
	<unique-id>1600000000000000-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action</description>
	<range></range>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
</actions>
)";

// A file that can't be opened reads as empty, so a missing file fails a contains() check but
// passes a negated one. That is why the Exec line is checked before the absence of MimeType.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order matters: work that ends in the background may post its result to the GUI thread, so
// events are delivered after the wait. The other way round, the result could still be queued when
// a test reads the pane.
void settle()
{
    waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(); // rows added to a shown card are shown in the next turn
}

} // namespace

class LanternPaneTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class; paneIsRegistered() finds the pane in the registry because of
    // it.
    void initTestCase() { registerAppViews(); }
    void cleanup()
    {
        // Work still under way ends while the plug-in folder of the test is set; resetting the
        // folder first could let a late check look in another place.
        settle();
        BundleInfo::setPlugInFolder(QString());
        LanternSettingsView::setPathChooser({});
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void paneIsRegistered()
    {
        QVERIFY(PaneViewRegistry::hasView(SettingsPane::lantern));
        std::unique_ptr<QWidget> view(PaneViewRegistry::makeView(SettingsPane::lantern));
        QVERIFY(qobject_cast<LanternSettingsView *>(view.get()));
        QCOMPARE(LanternSettingsView::formats().size(), 14);
        QCOMPARE(LanternSettingsView::formats().first(), QString("thư mục"));
    }

    void withoutThePlugIn()
    {
        test::TestEnvironment env;
        // The test puts nothing at this path, so there is no plug-in to find.
        BundleInfo::setPlugInFolder(env.path("PlugIns"));
        LanternSettingsView view;
        view.show();
        settle();
        QCOMPARE(view.statusRowTitles(), QStringList{"Chưa thấy Lanternglass trong thư mục plug-in của chương trình"});
        QCOMPARE(view.pills().size(), 1);
        QCOMPARE(view.pills()[0]->text(), QString("Chưa nhúng"));
        QVERIFY(!view.pills()[0]->isOk());
        QVERIFY(!view.model()->checking());
        // The check is over, yet both buttons stay disabled: without a plug-in there is nothing to
        // register or to start.
        QVERIFY(!view.registerButton()->isEnabled() && !view.testButton()->isEnabled());
    }

    void registerAndRemove()
    {
        test::TestEnvironment env;
        BundleInfo::setPlugInFolder(kPlugIns);
        // Written before the first registration, so the pane has to add its action to a file that
        // already has one. The last line of the test compares against these same bytes.
        QVERIFY(test::writeFile(LanternRegistration::thunarActionsPath(), kUserActions));
        LanternSettingsView view;
        view.resize(640, 900);
        view.show();
        settle();
        QCOMPARE(view.statusRowTitles(), QStringList{"Lanternglass"});
        QCOMPARE(view.pills()[0]->text(), QString("Chưa đăng ký"));
        QVERIFY(!view.pills()[0]->isOk());
        // One button works both ways, and its text tells what the next click does: Bật registers,
        // Tắt removes.
        QCOMPARE(view.registerButton()->text(), QString("Bật"));

        QVERIFY(click(view.registerButton()));
        settle();
        QCOMPARE(view.pills()[0]->text(), QString("Đang bật"));
        QVERIFY(view.pills()[0]->isOk());
        QCOMPARE(view.registerButton()->text(), QString("Tắt"));
        QVERIFY(view.footerText().isEmpty());
        const QString executable = kPlugIns + "/Lanternglass.appex/Lanternglass";
        const QString entry = QString::fromUtf8(readFile(LanternRegistration::desktopEntryPath()));
        // The quotes keep a path with spaces in one piece, and %f hands over a single file.
        QVERIFY(entry.contains("Exec=\"" + executable + "\" %f\n"));
        QVERIFY(!entry.contains("MimeType")); // offered by the actions, never any type's opener
        const QByteArray actions = readFile(LanternRegistration::thunarActionsPath());
        QVERIFY(actions.contains("<unique-id>1600000000000000-1</unique-id>")); // the user's own stays
        QVERIFY(actions.contains("<unique-id>quillbrook-lanternglass</unique-id>"));
        QVERIFY(actions.contains("<command>'" + executable.toUtf8() + "' %f</command>"));
        const QString script = LanternRegistration::nautilusScriptsFolder() + "/Xem trước bằng Lanternglass";
        // Nautilus needs the execute permission to run a script, so the content alone is not
        // enough.
        QVERIFY(QFileInfo(script).isExecutable());

        // The script really starts the preview's program with the chosen item.
        QVERIFY(readFile(script).contains("exec '" + executable.toUtf8() + "' \"$1\""));

        // A piece gone: registered but off.
        QFile::remove(LanternRegistration::desktopEntryPath());
        QVERIFY(click(view.checkButton()));
        settle();
        QCOMPARE(view.pills()[0]->text(), QString("Đang tắt"));
        QCOMPARE(view.registerButton()->text(), QString("Bật"));
        QVERIFY(click(view.registerButton())); // writes it again, one action of ours only
        settle();
        // Registering again over an action that is still there must replace it; appending would
        // make this count 2.
        QCOMPARE(readFile(LanternRegistration::thunarActionsPath()).count("quillbrook-lanternglass"), 1);
        QCOMPARE(view.pills()[0]->text(), QString("Đang bật"));
        view.grab().save(test::outputFolder() + "/lantern-pane.png");

        QVERIFY(click(view.registerButton()));
        settle();
        QCOMPARE(view.pills()[0]->text(), QString("Chưa đăng ký"));
        QVERIFY(!QFile::exists(LanternRegistration::desktopEntryPath()));
        QVERIFY(!QFile::exists(script));
        QVERIFY(!QFile::exists(LanternRegistration::recordPath()));
        // Byte for byte the user's file: removal takes out our action and leaves the tabs, the
        // empty elements and the line ends as they were.
        QCOMPARE(readFile(LanternRegistration::thunarActionsPath()), kUserActions);
    }

    void resetMessageThenCheck()
    {
        test::TestEnvironment env;
        test::ManualTime time;
        BundleInfo::setPlugInFolder(kPlugIns);
        LanternSettingsView view;
        view.show();
        settle();
        QVERIFY(click(view.registerButton()));
        settle();
        QFile::remove(LanternRegistration::desktopEntryPath());
        QVERIFY(click(view.resetButton())); // writes what was missing again
        QCOMPARE(view.footerText(), QString("Đã làm mới Lanternglass. Hãy thử lại trong trình quản lý file."));
        QVERIFY(QFile::exists(LanternRegistration::desktopEntryPath()));
        // The click writes the entry and shows the message at once, but the check waits for
        // kRefreshDelay on the manual clock, so checking() is still false here.
        QVERIFY(!view.model()->checking());
        time.advance(LanternSettingsModel::kRefreshDelay);
        // There is no settle() between the advance and these checks, because it would let the
        // check finish and the interim pill text would be gone.
        QVERIFY(view.model()->checking());
        QCOMPARE(view.pills()[0]->text(), QString("Đang kiểm tra…"));
        QVERIFY(!view.checkButton()->isEnabled());
        settle();
        QCOMPARE(view.pills()[0]->text(), QString("Đang bật"));
        QVERIFY(view.checkButton()->isEnabled());
        view.model()->setRegistered(false);
        settle();
    }

    void testPreview()
    {
        test::TestEnvironment env;
        BundleInfo::setPlugInFolder(kPlugIns);
        LanternSettingsView view;
        view.show();
        settle();
        QList<QStringList> launched;
        // Takes the place of starting a program: it records the program and its arguments as one
        // list. Returning nullopt means that the start worked; a returned text is an error, which
        // the footer shows after Lỗi.
        view.model()->setLauncher([&](const QString &program, const QStringList &arguments) -> std::optional<QString> {
            launched << (QStringList{program} + arguments);
            return std::nullopt;
        });
        // An empty path is how the chooser says that the user cancelled.
        LanternSettingsView::setPathChooser([](QWidget *) { return QString(); });
        QVERIFY(click(view.testButton()));
        QVERIFY(launched.isEmpty()); // cancelled: nothing runs

        // The chooser is static and holds a reference to env, which ends with this test, so
        // cleanup() has to clear it before another pane asks for a path.
        LanternSettingsView::setPathChooser([&](QWidget *) { return env.root(); });
        QVERIFY(click(view.testButton()));
        // Exactly one entry: the cancelled click added nothing, and this one passed the chosen
        // path as the single argument.
        QCOMPARE(launched, (QList<QStringList>{{kPlugIns + "/Lanternglass.appex/Lanternglass", env.root()}}));

        view.model()->setLauncher(
            [](const QString &, const QStringList &) { return std::optional<QString>("no exec"); });
        QVERIFY(click(view.testButton()));
        QCOMPARE(view.footerText(), QString("Lỗi: no exec"));
    }

    void paneInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("vi") << int(AppLanguage::vi);
        QTest::newRow("en") << int(AppLanguage::en);
    }
    void paneInBothLanguages()
    {
        QFETCH(int, language);
        test::TestEnvironment env;
        BundleInfo::setPlugInFolder(kPlugIns);
        Loc::shared().setLanguage(AppLanguage(language));
        LanternSettingsView pane;
        LanternSettingsView *view = &pane;
        pane.resize(660, 1000);
        pane.show();
        settle();
        // The height is taken from sizeHint() after settle(), when the rows are in place, so the
        // picture shows the pane at the height its content asks for.
        pane.resize(660, pane.sizeHint().height());
        QCOMPARE(view->pills()[0]->text(),
                 AppLanguage(language) == AppLanguage::en ? QString("Not registered") : QString("Chưa đăng ký"));
        pane.grab().save(test::outputFolder() + "/lantern-pane-" + rawValue(AppLanguage(language)) + ".png");
    }
};

QTEST_MAIN(LanternPaneTest)
#include "tst_LanternPane.moc"
