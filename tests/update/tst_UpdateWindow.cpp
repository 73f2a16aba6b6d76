/*
 * Drives the update window through a real checker and controller and reads back what the user
 * would see. A test builds a WindowFixture, puts it in a phase with open(), then clicks or types
 * and checks the checker's phase, the store and whether the window is still open. Widgets are
 * looked up by object name and count only while visible, so a hidden row is the same as a missing
 * one. The language and the program's info file are process-wide; cleanup() and the fixture's
 * destructor put them back.
 */
#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "HttpClient.h"
#include "Loc.h"
#include "TestEnvironment.h"
#include "UpdateChecker.h"
#include "UpdateSettings.h"
#include "UpdateStatusBox.h"
#include "UpdateView.h"
#include "UpdateViewState.h"
#include "UpdateWindowController.h"
#include "UserInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace qb;
using namespace qb::test;
using Kind = UpdatePhase::Kind;

namespace {

// Only the notes vary. Every offer is version 2.0.0 without a minimum system, so no test here is
// refused on that ground.
ReleaseInfo releaseWithNotes(const QString &notes)
{
    return ReleaseInfo{QStringLiteral("2.0.0"), notes, std::nullopt, QStringLiteral("c2lnbmF0dXJl")};
}

// The window of a checker of version 1.4.0 built without the release key, so an install it
// starts ends at once with the failure that says so.
struct WindowFixture {
    test::TestEnvironment env;
    // The checker below is built on the store and the client, and the controller on the checker,
    // so the declarations must keep this order.
    DefaultsStore store{env.path("config/defaults.plist")};
    HttpClient http;
    std::unique_ptr<UpdateChecker> checker;
    std::unique_ptr<UpdateWindowController> controller;

    WindowFixture()
    {
        // The window's line with the running version, 1.4.0, is read from this file, so it has to
        // be in place before a window is built.
        test::writeFile(env.path("Info.json"), R"({"CFBundleShortVersionString":"1.4.0","CFBundleName":"Quillbrook"})");
        BundleInfo::setInfoFile(env.path("Info.json"));
        UpdateInstallerSetup setup;
        // No install root, and the setup's public key is left untouched: an install started from
        // the window cannot get as far as a download.
        setup.installRoot = [] { return std::nullopt; };
        checker = std::make_unique<UpdateChecker>(store, http, std::move(setup));
        // A plain coloured square is enough for an icon, and it keeps the saved pictures
        // independent of the program's image files.
        QPixmap icon(120, 120);
        icon.fill(QColor(40, 110, 220));
        controller = std::make_unique<UpdateWindowController>(*checker, QIcon(icon));
        checker->setWindowPresenter(controller.get());
    }
    ~WindowFixture()
    {
        // The checker was given a bare pointer to the controller, so it is told to forget it
        // before the controller is destroyed. The checker itself follows later, with the other
        // members.
        checker->setWindowPresenter(nullptr);
        controller.reset();
        BundleInfo::setInfoFile({});
    }
    void open(const UpdatePhase &phase)
    {
        // The phase is set first, so the window is built straight into it. A failing check at the
        // end leaves only this helper: the test is marked as failed, but its next lines still run.
        checker->setPhase(phase);
        checker->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    }
    // Gives null when there is no window, no child of that name and type, or when the child is
    // hidden. Visibility is asked relative to the window, so the answer does not depend on the
    // window itself being on screen.
    template<typename T = QWidget> T *find(const char *name) const
    {
        QWidget *window = controller->window();
        T *child = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        return child && child->isVisibleTo(window) ? child : nullptr;
    }
    // Tries the three kinds of widget that carry text here. Nothing found gives an empty string,
    // so a missing row fails a comparison with any real text.
    QString text(const char *name) const
    {
        if (auto *label = find<QLabel>(name))
            return label->text();
        if (auto *button = find<QPushButton>(name))
            return button->text();
        if (auto *box = find<UpdateStatusBox>(name))
            return box->text();
        return {};
    }
    // Sorted by object name, so the expected lists must be alphabetical and say nothing about the
    // order on screen. Needs an existing window.
    QStringList buttons() const
    {
        QStringList out;
        for (auto *button : controller->window()->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(controller->window()))
                out << button->objectName();
        }
        out.sort();
        return out;
    }
    // An empty name stands for a phase in which Return has nothing to press.
    QString defaultButton() const
    {
        QPushButton *button = controller->view()->defaultButton();
        return button ? button->objectName() : QString();
    }
    // The key goes to the window and not to a button, so the test covers how the window picks its
    // default.
    void pressReturn() { QTest::keyClick(controller->window(), Qt::Key_Return); }
};

// Becomes part of the row names, and through them of the picture file names.
const char *languageName(AppLanguage language)
{
    return language == AppLanguage::en ? "en" : "vi";
}

} // namespace

// Receives the addresses the program asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Keeps a reference and not a copy: the caller's list must outlive the recorder and sees each
    // address as it arrives.
    explicit UrlRecorder(QList<QUrl> &urls)
        : m_urls(urls)
    { }
public slots:
    // Has to be a slot with this name and a single QUrl, because QDesktopServices finds it by the
    // name "open".
    void open(const QUrl &url) { m_urls.append(url); }

private:
    QList<QUrl> &m_urls;
};

// Needs the moc include at the end, as do the slots of UrlRecorder. Tests that open a window make
// a fresh fixture, so no window is inherited.
class UpdateWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every data row as well. The English rows would otherwise leave their language to
    // later tests, which compare Vietnamese texts.
    void cleanup() { Loc::shared().setLanguage(AppLanguage::vi); }

    // Every phase in both languages: its rows, its buttons, the one Return presses; a PNG each.
    void everyPhase_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<UpdatePhase>("phase");
        QTest::addColumn<QString>("row"); // the object that carries the phase's text
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        const QString notes
            = QStringLiteral("• Tìm kiếm nhanh hơn\n• Sửa lỗi giải nén tên tiếng Việt\n• Kệ tạm nhớ vị trí");
        const QString failure = QStringLiteral("Cài đặt không thành công: Chữ ký của bản cập nhật không hợp lệ, đã huỷ "
                                               "cài đặt.\nHãy thử lại sau.");
        const QStringList offer{"installButton", "laterButton", "skipButton"};
        // Eight phases in two languages make sixteen rows, each with its own name.
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            const bool en = language == AppLanguage::en;
            // Streams the language into the new row at once, so each use below goes on with the
            // second column, the phase.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", name, languageName(language)) << language;
            };
            row("available") << UpdatePhase::available(releaseWithNotes(notes)) << QStringLiteral("offerTitle")
                             << QString::fromUtf8(en ? "A new version is available" : "Đã có phiên bản mới") << offer
                             << QStringLiteral("installButton");
            row("available-without-notes") << UpdatePhase::available(releaseWithNotes({})) << QStringLiteral("versionBadge")
                                           << QStringLiteral("2.0.0") << offer << QStringLiteral("installButton");
            // 0.999 must read 99%: a rounded 100% would claim the end too early. A running
            // download offers no button at all.
            row("downloading") << UpdatePhase::downloading(0.999) << QStringLiteral("progressText")
                               << QString::fromUtf8(en ? "Downloading update… 99%" : "Đang tải bản cập nhật… 99%")
                               << QStringList{} << QStringLiteral("");
            row("installing") << UpdatePhase::installing() << QStringLiteral("spinnerText")
                              << QString::fromUtf8(en ? "Installing, the app will restart by itself…"
                                                      : "Đang cài đặt, ứng dụng sẽ tự khởi động lại…")
                              << QStringList{} << QStringLiteral("");
            // It can be closed but has no default, so Return does not abort a running check by
            // accident.
            row("checking") << UpdatePhase::checking() << QStringLiteral("spinnerText")
                            << QString::fromUtf8(en ? "Checking for updates…" : "Đang kiểm tra cập nhật…")
                            << QStringList{"closeButton"} << QStringLiteral("");
            row("idle") << UpdatePhase::idle() << QStringLiteral("idleText")
                        << QString::fromUtf8(en ? "No check is running." : "Không có kiểm tra nào đang chạy.")
                        << QStringList{"checkNowButton", "closeButton"} << QStringLiteral("");
            row("up-to-date") << UpdatePhase::upToDate() << QStringLiteral("statusBox")
                              << QString::fromUtf8(en ? "You’re using the latest version."
                                                      : "Bạn đang dùng phiên bản mới nhất.")
                              << QStringList{"closeButton"} << QStringLiteral("closeButton");
            // The message is passed on as it stands, line break included, and is therefore the
            // same in both languages.
            row("failed") << UpdatePhase::failed(failure) << QStringLiteral("statusBox") << failure
                          << QStringList{"closeButton", "productPageButton"} << QStringLiteral("closeButton");
        }
    }
    void everyPhase()
    {
        QFETCH(AppLanguage, language);
        QFETCH(UpdatePhase, phase);
        QFETCH(QString, row);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        // Set before the fixture, so the window is built in this language from the start.
        Loc::shared().setLanguage(language);
        WindowFixture f;
        f.open(phase);
        const bool en = language == AppLanguage::en;
        QCOMPARE(f.controller->window()->windowTitle(), en ? "Software update" : "Cập nhật phần mềm");
        QCOMPARE(f.text("runningVersion"), en ? "Current version: 1.4.0" : "Phiên bản đang dùng: 1.4.0");
        QCOMPARE(f.text(row.toLatin1().constData()), text);
        // Compared before the loop below, which relies on each of these buttons being found.
        QCOMPARE(f.buttons(), buttons);
        // Every button leaves room around its words, also for the longer English ones.
        for (const QString &name : buttons) {
            // The difference between button and text width covers both sides together, so 24 px
            // means at least 12 on each.
            const auto *button = f.find<QPushButton>(name.toLatin1().constData());
            const int room = button->width() - button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(room >= 2 * 12, qPrintable(QStringLiteral("%1: %2 px").arg(name).arg(room)));
        }
        QCOMPARE(f.defaultButton(), defaultButton);
        QCOMPARE(f.controller->view()->width(), UpdateView::kWidth);
        // Idle is not drawn like a check: no spinner line without a check.
        QCOMPARE(f.find("spinnerText") != nullptr, phase.kind() == Kind::checking || phase.kind() == Kind::installing);
        // The kind is tested first, so the release is only asked for when the phase is an offer.
        // An offer with empty notes shows no empty box.
        QCOMPARE(f.find("notes") != nullptr, phase.kind() == Kind::available && !phase.release().notes.isEmpty());
        if (phase.kind() == Kind::available)
            QCOMPARE(f.text("skipButton"), en ? "Skip this version" : "Bỏ qua bản này");
        if (auto *notes = f.find<QPlainTextEdit>("notes")) {
            QCOMPARE(notes->toPlainText(), phase.release().notes);
            QCOMPARE(notes->height(), 160);
            // The notes can be marked with the mouse, so a user can copy them.
            QVERIFY(notes->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        // The row "up-to-date en" ends up as update-window-up-to-date-en.png; without the language
        // in the name the second pass would overwrite the first.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(f.controller->window()->grab().save(test::outputFolder() + "/update-window-" + name + ".png"));
    }

    void percentIsTruncated_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        // 0.0099 is 0.99 percent and stays 0, where rounding would give 1. Only a full 1.0 reaches
        // 100.
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("just under one step") << 0.0099 << 0;
        QTest::newRow("almost done") << 0.999 << 99;
        QTest::newRow("done") << 1.0 << 100;
    }
    void percentIsTruncated()
    {
        QFETCH(double, fraction);
        QFETCH(int, percent);
        QCOMPARE(downloadPercent(fraction), percent);
    }

    // A running download moves its line and bar; the rows are not built again.
    void aDownloadMovesInPlace()
    {
        WindowFixture f;
        f.open(UpdatePhase::downloading(0));
        QProgressBar *bar = f.find<QProgressBar>("progressBar");
        QVERIFY(bar);
        f.checker->setPhase(UpdatePhase::downloading(0.75));
        // The same pointer is the proof: a rebuilt view would have created another bar.
        QCOMPARE(f.find<QProgressBar>("progressBar"), bar);
        // The bar counts in thousandths, finer than the whole percent in the text: 0.75 sets it to
        // 750.
        QCOMPARE(bar->value(), 750);
        QCOMPARE(f.text("progressText"), "Đang tải bản cập nhật… 75%");
    }

    void skipStoresTheVersionAndCloses()
    {
        WindowFixture f;
        f.open(UpdatePhase::available(releaseWithNotes({})));
        QVERIFY(click(f.find<QPushButton>("skipButton")));
        // The version is what gets stored, so the skip is tied to 2.0.0 and not to offers in
        // general.
        QCOMPARE(f.store.stringIfPresent(UpdateChecker::skippedKey), std::optional<QString>("2.0.0"));
        QVERIFY(!f.controller->isWindowOpen());
        QCOMPARE(f.checker->phase(), UpdatePhase::idle());
    }

    void laterClosesAndForgetsTheOffer()
    {
        WindowFixture f;
        f.open(UpdatePhase::available(releaseWithNotes({})));
        QVERIFY(click(f.find<QPushButton>("laterButton")));
        QVERIFY(!f.controller->isWindowOpen());
        QCOMPARE(f.checker->phase(), UpdatePhase::idle());
        // The counterpart of skipping: the window closes and the phase returns to idle in the same
        // way, but nothing is remembered about the version.
        QCOMPARE(f.store.stringIfPresent(UpdateChecker::skippedKey), std::nullopt);
    }

    // The offer's install button starts the install (here the build has no key, so it fails and
    // says why); the failure's close button closes the window.
    void installAndCloseByTheButtons()
    {
        WindowFixture f;
        f.open(UpdatePhase::available(releaseWithNotes({})));
        QVERIFY(click(f.find<QPushButton>("installButton")));
        // Compared right after the click without waiting, since the refusal for the missing key
        // comes before any background work.
        QCOMPARE(f.checker->phase().kind(), Kind::failed);
        QVERIFY(f.checker->phase().message().contains("khoá kiểm tra chữ ký"));
        QVERIFY(click(f.find<QPushButton>("closeButton")));
        QVERIFY(!f.controller->isWindowOpen());
    }

    // Return installs an offer (here the build has no key, so it fails and says why), closes a
    // result, and does nothing while a check runs.
    void returnPressesThePhasesDefault()
    {
        WindowFixture f;
        f.open(UpdatePhase::available(releaseWithNotes({})));
        f.pressReturn();
        QCOMPARE(f.checker->phase().kind(), Kind::failed);
        QVERIFY(f.checker->phase().message().contains("khoá kiểm tra chữ ký"));
        // The failure replaces the offer in the same window, which must stay open for the reason
        // to be read.
        QVERIFY(f.controller->isWindowOpen());
        f.pressReturn(); // "Đóng" of the failure
        QVERIFY(!f.controller->isWindowOpen());

        // Also shows that the window can be opened again after it was closed by Return.
        f.open(UpdatePhase::checking());
        f.pressReturn();
        QVERIFY(f.controller->isWindowOpen());
        // The check is still on: Return neither closed the window nor cancelled what was running.
        QCOMPARE(f.checker->phase(), UpdatePhase::checking());
    }

    // Closing by the title bar or Escape drops an offer; a download goes on out of sight.
    void closingByOtherMeans_data()
    {
        QTest::addColumn<UpdatePhase>("phase");
        QTest::addColumn<UpdatePhase>("after");
        QTest::newRow("offer") << UpdatePhase::available(releaseWithNotes({})) << UpdatePhase::idle();
        QTest::newRow("check") << UpdatePhase::checking() << UpdatePhase::idle();
        // The only row whose phase outlives the window, at the same fraction as before.
        QTest::newRow("download") << UpdatePhase::downloading(0.5) << UpdatePhase::downloading(0.5);
    }
    void closingByOtherMeans()
    {
        QFETCH(UpdatePhase, phase);
        QFETCH(UpdatePhase, after);
        // Both ways of closing are held to the same result, each with a new fixture because
        // closing may already have changed the phase.
        for (bool escape : {false, true}) {
            WindowFixture f;
            f.open(phase);
            if (escape)
                QTest::keyClick(f.controller->window(), Qt::Key_Escape);
            else
                f.controller->window()->close();
            QVERIFY(!f.controller->isWindowOpen());
            QCOMPARE(f.checker->phase(), after);
            // The next showWindow builds a new window.
            f.checker->showWindow();
            QVERIFY(f.controller->isWindowOpen());
        }
    }

    void theProductPageOpens()
    {
        WindowFixture f;
        QList<QUrl> opened;
        UrlRecorder recorder(opened);
        // Takes over https addresses for the whole process, so the click is recorded here and no
        // browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        f.open(UpdatePhase::failed(QStringLiteral("Không kiểm tra được cập nhật: mạng")));
        QVERIFY(click(f.find<QPushButton>("productPageButton")));
        // Removed while the recorder still exists, since it is a local object that the handler
        // must not outlast.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(opened, QList<QUrl>{UpdateSettings::productPageURL()});
        // Looking at the page does not dismiss the failure.
        QVERIFY(f.controller->isWindowOpen());
    }

    // The status menu's row: the window opens at once, then the check shows in it.
    void theMenuRowOpensTheWindowAndChecks()
    {
        WindowFixture f;
        // Port 1 on this machine is expected to have no listener, so the check fails by itself and
        // does not depend on a network.
        f.store.setString(UpdateSettings::manifestURLKey,
                          QStringLiteral("https://127.0.0.1:1/updates/quillbrook.json"));
        f.checker->checkFromMenu();
        QVERIFY(f.controller->isWindowOpen());
        // Read before the event loop has run again, so the phase has to change within
        // checkFromMenu() itself.
        QCOMPARE(f.checker->phase(), UpdatePhase::checking());
        QVERIFY(f.find("spinnerText"));
        // The failure arrives through the event loop, which this wait keeps running for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.checker->phase().kind(), Kind::failed, 30000);
        QVERIFY(f.find<UpdateStatusBox>("statusBox"));
    }
};

// Widgets and pixmaps need a full QApplication, which this macro creates, unlike the variant
// without a GUI.
QTEST_MAIN(UpdateWindowTest)
#include "tst_UpdateWindow.moc"
