/*
 * Checks the tray item from its plain parts up to the real widget: the row list and tooltip are
 * computed from simple inputs, then StatusItem turns such rows into a QMenu whose actions are read
 * and triggered. Further tests cover the update window, the icon's contrast and dropped data.
 * Settings, language and default locale belong to the whole process, so each test sets the values
 * it depends on, and those that switch to English return to Vietnamese before they end.
 */
#include "AppSettings.h"
#include "DefaultsStore.h"
#include "Loc.h"
#include "MenuVersionHeader.h"
#include "StatusItem.h"
#include "StatusMenuModel.h"
#include "TestEnvironment.h"
#include "UpdateChecker.h"
#include "UpdateSettings.h"
#include "UpdateWindowController.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

using namespace qb;
using Action = StatusMenuRow::Action;

// Lets QtTest store the list in a data column and fetch it again. The macro has to stand outside
// any namespace and ahead of the first use, hence the full type name.
Q_DECLARE_METATYPE(QList<qb::StatusMenuRow::Action>)

namespace {

// Reduces rows to their actions so that a whole menu can be compared at once. A header becomes
// none whatever action it carries, so it looks like the other entries without an action.
QList<Action> actions(const QList<StatusMenuRow> &rows)
{
    QList<Action> list;
    for (const StatusMenuRow &row : rows)
        list << (row.kind == StatusMenuRow::Kind::header ? Action::none : row.action);
    return list;
}

} // namespace

class StatusMenuTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void rows_data()
    {
        QTest::addColumn<bool>("shelf");
        QTest::addColumn<int>("open");
        QTest::addColumn<QList<Action>>("expected");
        const Action n = Action::none;
        // Two shelves are reported open although the feature is off. The count must then be
        // ignored, with neither newShelf nor closeShelves in the list.
        QTest::newRow("shelf off") << false << 2 << QList<Action>{n, Action::copyVersion,  n, Action::openPDFMerge,
                                                                  n, Action::checkUpdates, n, Action::openSettings,
                                                                  n, Action::quitApp};
        // With nothing open there is nothing to close, so newShelf appears without closeShelves.
        QTest::newRow("shelf on, none open")
            << true << 0
            << QList<Action>{
                   n, Action::copyVersion,  n, Action::newShelf, Action::openPDFMerge, n, Action::checkUpdates,
                   n, Action::openSettings, n, Action::quitApp};
        QTest::newRow("shelf on, two open") << true << 2 << QList<Action>{n,
                                                                          Action::copyVersion,
                                                                          n,
                                                                          Action::newShelf,
                                                                          Action::openPDFMerge,
                                                                          Action::closeShelves,
                                                                          n,
                                                                          Action::checkUpdates,
                                                                          n,
                                                                          Action::openSettings,
                                                                          n,
                                                                          Action::quitApp};
    }
    void rows()
    {
        QFETCH(bool, shelf);
        QFETCH(int, open);
        const QList<StatusMenuRow> rows = statusMenuRows(shelf, open);
        QTEST(actions(rows), "expected");
        QCOMPARE(rows.first().kind, StatusMenuRow::Kind::header);
        // The comparison above has settled which rows exist, so the loop only checks their texts.
        // closeShelves occurs only in the case with two open shelves, which is why the title can
        // be fixed at (2).
        for (const StatusMenuRow &row : rows) {
            if (row.action == Action::closeShelves)
                QCOMPARE(row.title, QStringLiteral("Đóng tất cả kệ (2)"));
            if (row.action == Action::quitApp) {
                QCOMPARE(row.title, QStringLiteral("Thoát Quillbrook"));
                QCOMPARE(row.caption, QStringLiteral("Ctrl+Q"));
            }
        }
    }

    void tooltips()
    {
        const QString idle = statusTooltip(false, 0);
        QCOMPARE(idle, QStringLiteral("Quillbrook v1.0.0 (1)\nClick trái: Tìm kiếm nhanh · Click phải: Cài đặt"));
        QCOMPARE(statusSymbol(false), QStringLiteral("magnifyingglass"));
        QCOMPARE(statusSymbol(true), QStringLiteral("arrow.triangle.2.circlepath"));
        // The default locale is deliberately at odds with the Vietnamese interface. 12345 must
        // still read 12.345, and 12,345 only after the switch to English, so grouping follows the
        // interface language and not QLocale's default.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(statusTooltip(true, 12345), QStringLiteral("Quillbrook · Đang quét index… 12.345 mục"));
        Loc::shared().setLanguage(AppLanguage::en);
        QCOMPARE(statusTooltip(true, 12345), QStringLiteral("Quillbrook · Indexing… 12,345 items"));
        QCOMPARE(statusTooltip(false, 0),
                 localizedFormat(QStringLiteral("%@ %@\nClick trái: Tìm kiếm nhanh · Click phải: Cài đặt"),
                                 {QStringLiteral("Quillbrook"), QStringLiteral("v1.0.0 (1)")}));
        // The expected text above comes from the same translation table, so a missing entry would
        // go unnoticed there. Differing from the Vietnamese text shows that the tooltip really was
        // translated.
        QVERIFY(statusTooltip(false, 0) != idle);
        QVERIFY(statusMenuRows(false, 0)[1].title != QStringLiteral("Sao chép thông tin phiên bản"));
        // Both settings would otherwise carry over into the following tests, which look for
        // Vietnamese titles.
        Loc::shared().setLanguage(AppLanguage::vi);
        QLocale::setDefault(QLocale::c());
    }

    void menuAndCopyVersion()
    {
        AppSettings::shared().setValue(AppSettings::Key::dsEnabled, true);
        StatusItem item;
        // The hook supplies the shelf count, here 2, which gives the title ending in (2). It and
        // the dsEnabled setting are in place before rebuildMenu() so that the new menu reflects
        // them.
        item.actions().openShelfCount = [] { return 2; };
        item.rebuildMenu();
        QStringList titles;
        for (QAction *action : item.menu()->actions())
            if (!action->isSeparator() && !action->text().isEmpty())
                titles << action->text();
        QCOMPARE(titles,
                 (QStringList{"Sao chép thông tin phiên bản", "Kệ kéo thả mới", "Hợp nhất PDF…", "Đóng tất cả kệ (2)",
                              "Kiểm tra cập nhật…", "Cài đặt…", "Thoát Quillbrook"}));
        item.copyVersion();
        QCOMPARE(QGuiApplication::clipboard()->text(), versionSummaryText());
        QCOMPARE(item.symbol(), QStringLiteral("magnifyingglass"));

        // popup() returns at once, unlike exec(), so the test can go on. Handling events lets the
        // menu be laid out and painted before it is grabbed.
        item.menu()->popup(QPoint(0, 0));
        QApplication::processEvents();
        QVERIFY(item.menu()->grab().save(test::outputFolder() + QStringLiteral("/status-menu-vi.png")));
        item.menu()->hide();
        Loc::shared().setLanguage(AppLanguage::en);
        item.rebuildMenu();
        // Index 0 holds the version header, so index 1 is the row that copies the version.
        QCOMPARE(item.menu()->actions()[1]->text(), localized(QStringLiteral("Sao chép thông tin phiên bản")));
        QVERIFY(item.menu()->actions()[1]->text() != QStringLiteral("Sao chép thông tin phiên bản"));
        item.menu()->popup(QPoint(0, 0));
        QApplication::processEvents();
        QVERIFY(item.menu()->grab().save(test::outputFolder() + QStringLiteral("/status-menu-en.png")));
        item.menu()->hide();
        Loc::shared().setLanguage(AppLanguage::vi);
        MenuVersionHeader header;
        QCOMPARE(header.size(), QSize(270, 64));
    }

    // "Kiểm tra cập nhật…" opens the update window, which then shows the check.
    void checkForUpdatesOpensTheUpdateWindow()
    {
        // No server answers there: the check fails at once, never leaving the machine.
        DefaultsStore::standard().setString(UpdateSettings::manifestURLKey,
                                            QStringLiteral("https://127.0.0.1:1/updates/quillbrook.json"));
        // Done before the row is triggered so that the request to check for updates has a window
        // to open.
        installUpdateWindow(QIcon());
        StatusItem item;
        item.rebuildMenu();
        QAction *row = nullptr;
        // The row is found by its visible title, which works only while the language is
        // Vietnamese.
        for (QAction *action : item.menu()->actions())
            if (action->text() == QStringLiteral("Kiểm tra cập nhật…"))
                row = action;
        QVERIFY(row);
        row->trigger();
        // Searches again on every call, since the window may appear some time after the trigger.
        // Hidden windows are passed over, so the same helper also proves that the window has
        // closed. The cast gives both returns one type, as the lambda needs.
        auto updateWindow = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QStringLiteral("UpdateWindow") && widget->isVisible())
                    return widget;
            return static_cast<QWidget *>(nullptr);
        };
        QTRY_VERIFY(updateWindow());
        QCOMPARE(updateWindow()->windowTitle(), QStringLiteral("Cập nhật phần mềm"));
        // Waits up to 30 s instead of QtTest's usual five, as the failure arrives asynchronously.
        // Reaching the failed phase also means this check has ended before the window is closed.
        QTRY_COMPARE_WITH_TIMEOUT(UpdateChecker::shared().phase().kind(), UpdatePhase::Kind::failed, 30000);
        UpdateChecker::shared().closeWindow();
        QVERIFY(!updateWindow());
    }

    // The tray icon stands out on a panel of any colour: a good part of it differs clearly from
    // a black panel and from a white one (a glyph in the text colour vanished on a black panel).
    void trayIconSeenOnDarkAndLightPanels_data()
    {
        QTest::addColumn<bool>("indexing");
        QTest::addColumn<QColor>("panel");
        // Two icon states on three panels give six rows, named like "idle on #000000". The third
        // panel is a dark grey with 48 in each channel.
        for (const bool indexing : {false, true})
            for (const QColor &panel : {QColor(Qt::black), QColor(Qt::white), QColor(0x30, 0x30, 0x30)})
                QTest::addRow("%s on %s", indexing ? "indexing" : "idle", qPrintable(panel.name()))
                    << indexing << panel;
    }

    void trayIconSeenOnDarkAndLightPanels()
    {
        QFETCH(bool, indexing);
        QFETCH(QColor, panel);
        for (const int size : {16, 22, 32}) {
            // The image has no transparency, so the icon blends into the panel colour and the
            // pixels read below are what a user would see.
            QImage shown(size, size, QImage::Format_RGB32);
            shown.fill(panel);
            QPainter painter(&shown);
            painter.drawPixmap(0, 0, StatusItem::iconFor(statusSymbol(indexing)).pixmap(size, size));
            // Painting has to be finished before the image is read back.
            painter.end();
            int standingOut = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QColor seen = shown.pixelColor(x, y);
                    const int difference = std::abs(seen.red() - panel.red()) + std::abs(seen.green() - panel.green())
                        + std::abs(seen.blue() - panel.blue());
                    // The difference adds up three channels and runs from 0 to 765. On the grey
                    // panel a pixel of 98, 98, 98 gives exactly 150 and does not count, while 99,
                    // 99, 99 gives 153 and adds one.
                    standingOut += difference > 150;
                }
            // More than a third of the square must stand out. At 16 px that is 86 of 256 pixels,
            // since 85 * 3 is 255 and falls short. Multiplying avoids the rounding of an integer
            // division.
            QVERIFY2(standingOut * 3 > size * size,
                     qPrintable(
                         QStringLiteral("%1 px of %2 stand out at %3 px").arg(standingOut).arg(size * size).arg(size)));
        }
    }

    void dropsRefusedWhenNothingTaken()
    {
        StatusItemDropTarget target;
        QMimeData data;
        data.setText(QStringLiteral("x"));
        bool takes = false;
        int opened = 0;
        // Captures by reference, so changing takes alters the answer of the next drop and opened
        // counts how often the opener was asked.
        target.setShelfOpener([&](const QMimeData &) {
            ++opened;
            return takes;
        });
        AppSettings::shared().setValue(AppSettings::Key::dsEnabled, true);
        AppSettings::shared().setValue(AppSettings::Key::dsStatusItemDrop, true);
        // The opener is asked but takes nothing, and performDrop() must pass that refusal on
        // instead of reporting success.
        QVERIFY(!target.performDrop(data));
        takes = true;
        QVERIFY(target.performDrop(data));
        AppSettings::shared().setValue(AppSettings::Key::dsStatusItemDrop, false);
        // With the setting off the drag is refused on entry, and a drop is refused even though the
        // opener would now accept it.
        QVERIFY(!target.dragEntered());
        QVERIFY(!target.performDrop(data));
        // The two calls come from the drops made while the setting was on. The third drop must be
        // turned away without reaching the opener.
        QCOMPARE(opened, 2);
    }
};

QTEST_MAIN(StatusMenuTest)
#include "tst_StatusMenu.moc"
