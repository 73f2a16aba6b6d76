/*
 * Changes permissions, stored settings and controls, and checks that the pane, the stored values
 * and the running controller agree. A click or slider move goes from the control to the settings
 * and on to the controller, and comes back as the text of a label or status pill. Permissions
 * travel from m_granted through refresh() to the warning card. Widgets can be waiting for a
 * deferred delete after a change, so tests flush those deletions before they look. The view works
 * on objects owned by the test class, so it has to be destroyed before cleanup() runs.
 */
#include "Controls.h"
#include "Loc.h"
#include "Permissions.h"
#include "PreviewPanel.h"
#include "SettingsCard.h"
#include "SimDock.h"
#include "StatusPill.h"
#include "SymbolTable.h"
#include "TallowinController.h"
#include "TallowinSettingsView.h"
#include "ToggleRow.h"
#include "UserInput.h"
#include "WindowSwitcher.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

using namespace qb;
using namespace qb::test;

// The window previews' settings pane with the real settings, controller and permissions on the
// simulated desktop: the warning, what each control stores, and the pane in both languages.
class TallowinPaneTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::SimDock> m_dock;
    std::unique_ptr<TallowinController> m_controller;
    std::unique_ptr<PreviewPanel> m_panel;
    std::unique_ptr<Permissions> m_permissions;
    // The permissions read this through the source set in init(). Changing it has no effect on the
    // pane until refresh() is called, which is why tests go through grant().
    PermissionState m_granted{true, true, true};

    std::unique_ptr<TallowinSettingsView> pane()
    {
        auto view = std::make_unique<TallowinSettingsView>(m_dock->settings, *m_controller, *m_permissions);
        view->resize(640, 900);
        // QVERIFY cannot be used here, because it returns without a value and this method has to
        // return the view. A window that fails to show is therefore only reported.
        if (!showWindow(view.get()))
            qWarning("the pane is not shown");
        return view;
    }

    void grant(bool accessibility, bool screenRecording)
    {
        m_granted.accessibility = accessibility;
        m_granted.screenRecording = screenRecording;
        m_permissions->refresh();
        // Objects given to deleteLater() normally wait for an event loop, which these tests do not
        // run. Sending the deferred deletes now removes them from the pane before it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        m_dock = std::make_unique<test::SimDock>();
        m_controller = std::make_unique<TallowinController>(m_dock->settings);
        // The panel works with the controller's loader, so the controller has to exist first. The
        // controller in turn gets the panel before applySettings(), without which the previews
        // would not start.
        m_panel = std::make_unique<PreviewPanel>(m_controller->loader(), m_dock->settings);
        m_controller->setPanel(m_panel.get());
        m_controller->applySettings();
        m_permissions = std::make_unique<Permissions>();
        m_granted = {true, true, true};
        m_permissions->setSource([this] { return m_granted; });
        m_permissions->refresh();
    }

    void cleanup()
    {
        m_controller.reset();
        m_panel.reset();
        m_permissions.reset();
        m_dock.reset();
    }

    void warningFollowsThePermissions_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("screenRecording");
        QTest::addColumn<QString>("message"); // empty: no warning card
        QTest::addColumn<int>("buttons");
        QTest::newRow("both granted") << true << true << QString() << 0;
        QTest::newRow("screen recording missing")
            << true << false
            << QString("Thiếu quyền Ghi màn hình – vẫn hoạt động nhưng chỉ hiện icon thay cho ảnh cửa sổ.") << 1;
        QTest::newRow("accessibility missing: only the tab cards go")
            << false << true
            << QString("Thiếu quyền Trợ năng – các tab của trình quản lý file không hiện thành thẻ riêng.") << 1;
        // The two messages are joined by a line break, accessibility first, and each missing
        // permission may add one button, hence at most 2.
        QTest::newRow("both missing: both named")
            << false << false
            << QString("Thiếu quyền Trợ năng – các tab của trình quản lý file không hiện thành thẻ riêng.\n"
                       "Thiếu quyền Ghi màn hình – vẫn hoạt động nhưng chỉ hiện icon thay cho ảnh cửa sổ.")
            << 2;
    }
    void warningFollowsThePermissions()
    {
        QFETCH(bool, accessibility);
        QFETCH(bool, screenRecording);
        QFETCH(QString, message);
        QFETCH(int, buttons);
        auto view = pane();
        // The pane was built with everything granted, so this checks that an open pane follows a
        // change, not only that it starts out right.
        grant(accessibility, screenRecording);
        QCOMPARE(view->warningCard() != nullptr, !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(view->warningMessage()->text(), message);
        // A button only where the desktop has something to open or ask for.
        QVERIFY(view->warningButtons().size() <= buttons);
        // The previews run on the display server alone, so no permission locks their switch.
        QVERIFY(!view->previewToggle()->isDisabled());
    }

    void controlsStoreAndApplyAtOnce()
    {
        auto view = pane();
        QVERIFY(m_controller->isRunning());
        QCOMPARE(view->statusPill()->text(), QString("Đang chạy"));
        QCOMPARE(view->delayText()->text(), QString("0.18 giây")); // the default, off the slider's grid

        // Position 6 stands for 0.30 seconds. Moving the slider is enough: the settings, the
        // observer and the label follow without a call to applySettings().
        view->delaySlider()->setValue(6);
        QCOMPARE(m_dock->settings.value<double>(AppSettings::Key::tlHoverDelay), 0.30);
        QCOMPARE(m_controller->observer().hoverShowDelay.count(), 0.30);
        QCOMPARE(view->delayText()->text(), QString("0.30 giây"));

        // The size buttons stand in the order of the TLThumbSize values, so index 2 is the large
        // one.
        QVERIFY(click(view->sizeButtons().at(2)));
        QCOMPARE(m_dock->settings.tlThumbSize(), TLThumbSize::large);

        QVERIFY(click(view->peekToggle()->toggle()));
        QVERIFY(!m_dock->settings.value<bool>(AppSettings::Key::tlPeekEnabled));

        // Switched off last, because this locks the peek switch, which the click before it still
        // needed.
        QVERIFY(click(view->previewToggle()->toggle()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_dock->settings.value<bool>(AppSettings::Key::tlPreviewEnabled));
        QVERIFY(!m_controller->isRunning());
        QCOMPARE(view->statusPill()->text(), QString("Đang tắt"));
        QVERIFY(view->peekToggle()->isDisabled());
        QVERIFY(!view->peekToggle()->isOn()); // keeps its stored value
    }

    // The switcher card and the usage rows say what Alt+Tab does in this session.
    void theSwitcherRowsSayWhatAltTabDoes_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ownedElsewhere");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("reasonShown");
        QTest::addColumn<QStringList>("usage");
        const QString click("Trên ảnh xem trước của Dock: chuyển tới cửa sổ đó");
        QTest::newRow("running") << true << false << "Đang chạy" << false
                                 << QStringList{"Nhấn nhả nhanh: về cửa sổ dùng gần nhất",
                                                "Giữ Alt và gõ Tab: hiện lưới mọi cửa sổ, thả Alt để chọn",
                                                "Lùi lại cửa sổ trước", "Huỷ khi đang hiện lưới", click};
        // The switch is on but the switcher cannot run, so the status reads as off and a reason is
        // shown. The row below has the same status without a reason, because there it was turned
        // off by choice.
        QTest::newRow("the window manager holds Alt+Tab")
            << true << true << "Đang tắt" << true
            << QStringList{"Trình quản lý cửa sổ giữ phím này cho bộ chuyển của nó", click};
        QTest::newRow("turned off") << false << false << "Đang tắt" << false
                                    << QStringList{"Bộ chuyển của trình quản lý cửa sổ (bộ chuyển này đang tắt)",
                                                   click};
    }
    void theSwitcherRowsSayWhatAltTabDoes()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, ownedElsewhere);
        QFETCH(QString, status);
        QFETCH(bool, reasonShown);
        QFETCH(QStringList, usage);
        if (ownedElsewhere) {
            // The window manager took Alt+Tab before the switcher started.
            m_controller->stop();
            // init() has already applied the settings, so the switcher may hold the chord itself.
            // The stop above gives it up, and the start further down then finds it taken.
            m_dock->keyboard.setOwnedElsewhere(WindowSwitcher::chord);
        }
        auto view = pane();
        // A click on the switch stores the new value and applies it. When the switch already
        // matches the row there is nothing to click, so the settings are applied by hand; in the
        // row with Alt+Tab taken this also starts the stopped controller again.
        if (view->switcherToggle()->isOn() != enabled)
            QVERIFY(click(view->switcherToggle()->toggle()));
        else
            m_controller->applySettings();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_dock->settings.value<bool>(AppSettings::Key::tlSwitcherEnabled), enabled);
        QCOMPARE(m_controller->isSwitcherRunning(), status == QStringLiteral("Đang chạy"));
        QCOMPARE(view->switcherStatusPill()->text(), status);
        const QLabel *reason = view->switcherUnavailableText();
        // The label exists only while there is a reason. This check comes first so that a missing
        // label ends the test before its text is read.
        QCOMPARE(reason != nullptr, reasonShown);
        if (reasonShown)
            QVERIFY2(reason->text().contains(QStringLiteral("Alt+Tab")), qPrintable(reason->text()));
        QStringList shown;
        for (const auto &[keys, text] : view->usageRows())
            shown << text;
        QCOMPARE(shown, usage);
        QVERIFY(!view->switcherToggle()->isDisabled());
        if (ownedElsewhere) {
            // The pane is given its full preferred height, so that the picture shows all of it and
            // not just what fits in 900 pixels.
            view->resize(640, view->sizeHint().height());
            QVERIFY(view->grab().save(test::outputFolder() + "/dock-settings-pane-alt-tab-taken-vi.png"));
        }
    }

    void everySymbolOfThePaneHasAnIcon()
    {
        // With the warning, so its rows are drawn too.
        grant(false, false);
        auto view = pane();
        QStringList symbols;
        // Asks each descendant widget for the property by name. A widget without it returns an
        // invalid QVariant and is skipped.
        for (const QWidget *widget : view->findChildren<QWidget *>())
            if (const QVariant symbol = widget->property("symbol"); symbol.isValid())
                symbols << symbol.toString();
        // Guards the loop below, which would pass without checking anything if no symbol had been
        // collected.
        QVERIFY(symbols.contains(QStringLiteral("square.grid.3x2")));
        for (const QString &symbol : std::as_const(symbols)) {
            QVERIFY2(SymbolTable::shared().contains(symbol), qPrintable(symbol));
            QVERIFY2(!SymbolTable::shared().pixmap(symbol, 16, Qt::black).isNull(), qPrintable(symbol));
        }
    }

    // A size the program never stores reads as the default, whose segment is then the one chosen.
    void anUnknownStoredSizeSelectsTheDefault()
    {
        // Written straight to the settings before the pane is built, so the pane meets the unknown
        // value when it first reads the size.
        m_dock->settings.setValue(AppSettings::Key::tlThumbSize, QVariant(qint64(7)));
        auto view = pane();
        const QList<QPushButton *> buttons = view->sizeButtons();
        QCOMPARE(buttons.size(), 3);
        // The index is compared with the enum's value for every button, which shows both that
        // medium is chosen and that no other button is.
        for (qsizetype i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->isChecked(), i == qsizetype(TLThumbSize::medium));
    }

    void paneInBothLanguages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("running");
        QTest::newRow("vi") << int(AppLanguage::vi) << QString("Đang chạy");
        QTest::newRow("en") << int(AppLanguage::en) << QString("Running");
    }
    void paneInBothLanguages()
    {
        QFETCH(int, language);
        QFETCH(QString, running);
        Loc::shared().setLanguage(AppLanguage(language));
        auto view = pane();
        // Screen recording is withheld so that the saved picture includes a warning card in the
        // row's language.
        grant(true, false);
        view->show();
        QCOMPARE(view->statusPill()->text(), running);
        QCOMPARE(view->switcherStatusPill()->text(), running);
        view->resize(640, view->sizeHint().height());
        QVERIFY(view->grab().save(test::outputFolder() + "/dock-settings-pane-" + rawValue(AppLanguage(language))
                                  + ".png"));
    }
};

QTEST_MAIN(TallowinPaneTest)
#include "tst_TallowinPane.moc"
