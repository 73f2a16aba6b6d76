/*
 * Checks the pure decision made for a mouse press while a file dialog is tracked: facts go in as a
 * plain struct, a verdict comes out, and no desktop or event loop is involved. The helpers build
 * one baseline in which the dialog's program is in front, and each case bends it to reach a single
 * rule. A table covers presses without a visible overlay, a step-by-step test covers presses on
 * the overlay's window, and the rest cover the hover rules and the texts describing a hit.
 * Expected texts depend on the shared language setting, which is put back to Vietnamese before
 * each test.
 */
#include "ClickDecisions.h"
#include "Loc.h"

#include <QTest>

using namespace qb;
using namespace qb::ClickDecisions;

// Qt Test stores table cells as QVariant, so both types must be declared as metatypes, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(qb::MouseDownFacts)
Q_DECLARE_METATYPE(qb::MouseDownAction)

namespace {

// A dialog of "gedit" (pid 7) at 100,100 400x300, gedit in front, no overlay, nothing under the
// click that is the file manager's.
MouseDownFacts tracked(QPoint point = {900, 500})
{
    // The default point 900,500 lies well outside the dialog's frame but inside the window that
    // target() describes, so the same facts serve both the plain and the overlay cases.
    MouseDownFacts facts;
    facts.point = point;
    facts.enabled = true;
    facts.axTrusted = true;
    facts.dialogTracked = true;
    facts.dialogPid = 7;
    facts.dialogAppName = QStringLiteral("gedit");
    facts.dialogFrame = QRect(100, 100, 400, 300);
    facts.front = FrontApp{7, QStringLiteral("gedit")};
    return facts;
}

// Takes the facts by value, so a change made for one row can't leak into another.
MouseDownFacts with(MouseDownFacts facts, const std::function<void(MouseDownFacts &)> &change)
{
    change(facts);
    return facts;
}

// Builds three kinds of hover target: a path gives a folder entry, an empty string gives an entry
// without a folder, and nullopt gives no entry at all. The last two are both swallowed in
// overlayClicks(), but with different messages.
HoverTarget target(std::optional<QString> path)
{
    HoverTarget hover;
    hover.windowFrame = QRect(800, 400, 300, 300);
    hover.name = QStringLiteral("Docs");
    if (path) {
        FinderEntry entry;
        entry.name = QStringLiteral("Docs");
        entry.path = *path;
        hover.entry = entry;
    }
    return hover;
}

// Opening of the reason for presses that get past the early refusals with no overlay shown; rows
// append their own ending to it.
const QString found = QStringLiteral("Có hộp thoại “gedit”, khung mờ không hiện.");

} // namespace

class ClickDecisionsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every table row. Tests that switch to
    // English therefore need not switch back, even when a check fails halfway.
    void init() { Loc::shared().setLanguage(AppLanguage::vi); }

    // Qt Test pairs this with mouseDown() through the _data suffix. Each row must stream its
    // values in the order of the columns, with matching types.
    void mouseDown_data()
    {
        QTest::addColumn<MouseDownFacts>("facts");
        QTest::addColumn<MouseDownAction>("action");
        QTest::addColumn<bool>("hidesOverlay");
        QTest::addColumn<QString>("reason");

        const auto pass = MouseDownAction::pass;
        QTest::newRow("off") << with(tracked(), [](auto &f) { f.enabled = false; }) << pass << false
                             << QStringLiteral("Bỏ qua: Brisknav tắt hoặc thiếu quyền Trợ năng.");
        QTest::newRow("untrusted") << with(tracked(), [](auto &f) { f.axTrusted = false; }) << pass << false
                                   << QStringLiteral("Bỏ qua: Brisknav tắt hoặc thiếu quyền Trợ năng.");
        // The mouse-down that follows a taken one while it still navigates.
        QTest::newRow("navigating") << with(tracked(), [](auto &f) {
            f.isNavigating = true;
            // With the file manager under the click, this press would otherwise be resolved, so
            // the pass can only come from the navigating check. The next two rows set it for the
            // same reason.
            f.onFileManager = true;
        }) << pass << false << QStringLiteral("Bỏ qua: đang chuyển thư mục.");
        QTest::newRow("no dialog") << with(tracked(), [](auto &f) {
            f.dialogTracked = false;
            f.onFileManager = true;
        }) << pass << false << QStringLiteral("Bỏ qua: lúc click không có hộp thoại Open/Save nào được theo dõi.");
        QTest::newRow("alt held") << with(tracked(), [](auto &f) {
            f.modifiers = Qt::AltModifier;
            f.onFileManager = true;
        }) << pass << true << QStringLiteral("Bỏ qua: đang giữ Alt.");
        QTest::newRow("other front") << with(tracked(), [](auto &f) {
            // Both the pid and the name differ from the dialog's program; the reason quotes the
            // two names, with “?” standing in when there is no front program or its name is empty.
            f.front = FrontApp{9, QStringLiteral("Thunar")};
        }) << pass << false << QStringLiteral("Bỏ qua: app phía trước là “Thunar”, không phải “gedit”.");
        QTest::newRow("no front") << with(tracked(), [](auto &f) { f.front.reset(); }) << pass << false
                                  << QStringLiteral("Bỏ qua: app phía trước là “?”, không phải “gedit”.");
        QTest::newRow("front without name") << with(tracked(), [](auto &f) {
            f.front = FrontApp{9, {}};
        }) << pass << false << QStringLiteral("Bỏ qua: app phía trước là “?”, không phải “gedit”.");
        // The dialog's area reaches 6 px past each edge and wins over a file manager behind it.
        const QString inside = found + QStringLiteral(" Click nằm trong hộp thoại – để hộp thoại xử lý.");
        QTest::newRow("in dialog") << with(tracked({300, 200}), [](auto &f) { f.onFileManager = true; }) << pass << true
                                   << inside;
        QTest::newRow("6 px left of it") << with(tracked({94, 94}), [](auto &f) { f.onFileManager = true; }) << pass
                                         << true << inside;
        // QRect(100, 100, 400, 300) covers x 100 to 499 and y 100 to 399. Six more pixels on each
        // side give 94 to 505 and 94 to 405, so 505,405 is the last point inside and x = 506 is
        // already out.
        QTest::newRow("last px right of it")
            << with(tracked({505, 405}), [](auto &f) { f.onFileManager = true; }) << pass << true << inside;
        QTest::newRow("7 px left of it") << with(tracked({93, 200}), [](auto &f) { f.onFileManager = true; })
                                         << MouseDownAction::resolveHit << true << found;
        QTest::newRow("past the far margin") << with(tracked({506, 200}), [](auto &f) { f.onFileManager = true; })
                                             << MouseDownAction::resolveHit << true << found;
        QTest::newRow("no frame, no area") << with(tracked({300, 200}),
                                                   [](auto &f) {
                                                       // The point would be inside the dialog if its frame
                                                       // were known; without a frame nothing is excluded
                                                       // and the file manager's window is resolved.
                                                       f.dialogFrame.reset();
                                                       f.onFileManager = true;
                                                   })
                                           << MouseDownAction::resolveHit << true << found;
        QTest::newRow("not the file manager")
            << tracked() << pass << false
            << found + QStringLiteral(" Cửa sổ trên cùng tại điểm click không phải trình quản lý file.");
        // A target without a visible overlay is not an overlay click.
        QTest::newRow("target, overlay hidden")
            << with(tracked(), [](auto &f) { f.hover = target(QStringLiteral("/d")); }) << pass << false
            << found + QStringLiteral(" Cửa sổ trên cùng tại điểm click không phải trình quản lý file.");
    }

    void mouseDown()
    {
        QFETCH(MouseDownFacts, facts);
        const MouseDownVerdict verdict = decideMouseDown(facts);
        QTEST(verdict.action, "action");
        QTEST(verdict.hideOverlay, "hidesOverlay");
        QTEST(verdict.reason, "reason");
        // No row shows the overlay, and a press decided without it carries neither a click text
        // nor a message.
        QVERIFY(!verdict.clickInfo);
        QVERIFY(!verdict.message);
    }

    // A click on the window the overlay names takes the overlay's entry, without a hit test.
    void overlayClicks()
    {
        const QString shown = QStringLiteral("Có hộp thoại “gedit”, khung mờ đang hiện.");
        // onFileManager stays unset here: a press on the overlay's window navigates without it.
        // The same facts are then altered step by step down to the end of the test, so the order
        // of the blocks matters.
        MouseDownFacts facts = with(tracked(), [](auto &f) {
            f.overlayShown = true;
            f.hover = target(QStringLiteral("/home/u/Docs"));
        });
        MouseDownVerdict verdict = decideMouseDown(facts);
        QCOMPARE(verdict.action, MouseDownAction::navigateToEntry);
        QCOMPARE(verdict.path, QStringLiteral("/home/u/Docs"));
        QCOMPARE(verdict.reason, shown);
        QCOMPARE(*verdict.clickInfo, QStringLiteral("Click qua khung mờ: “Docs”\n→ Chọn: /home/u/Docs"));
        QVERIFY(!verdict.message);
        QVERIFY(verdict.hideOverlay);

        facts.hover = target(QString());
        verdict = decideMouseDown(facts);
        QCOMPARE(verdict.action, MouseDownAction::swallow);
        QCOMPARE(*verdict.clickInfo, QStringLiteral("Click qua khung mờ: “Docs”\n→ Chọn: (không phải thư mục)"));
        QCOMPARE(verdict.message->text(), QStringLiteral("“Docs” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."));

        // A tab its window does not show names its folder once shown: the click goes on to the
        // file manager, which shows it.
        facts.hover = target(QString());
        // The tab frame is what separates this from the swallowed case above: an entry with no
        // path but with a tab that is not selected can still be shown, and the verdict carries
        // that entry along.
        facts.hover->entry->tabFrame = QRect(900, 430, 80, 24);
        verdict = decideMouseDown(facts);
        QCOMPARE(verdict.action, MouseDownAction::showTab);
        QVERIFY(!verdict.swallowed());
        QCOMPARE(verdict.tab, facts.hover->entry);
        QVERIFY(verdict.hideOverlay);
        QVERIFY(!verdict.message);
        facts.hover->entry->selectedTab = true; // shown, and still no folder: Trash, Recent, …
        QCOMPARE(decideMouseDown(facts).action, MouseDownAction::swallow);

        // With no entry there is not even a tab to show, so the click is swallowed and the message
        // points to the diagnosis instead.
        facts.hover = target(std::nullopt);
        verdict = decideMouseDown(facts);
        QCOMPARE(verdict.action, MouseDownAction::swallow);
        QCOMPARE(*verdict.clickInfo,
                 QStringLiteral("Click qua khung mờ: “Docs”\n→ LỖI: không tìm thấy trong danh sách trợ năng"));
        QCOMPARE(verdict.message->text(),
                 QStringLiteral("Không tìm thấy thư mục của “Docs”. Bấm “Chẩn đoán trình quản lý file”."));

        // Outside the overlay's window the file manager's own window decides.
        facts.point = {50, 50};
        // 50,50 is outside the target's window at 800,400 and also short of the dialog's margin,
        // which starts at 94. The overlay is still marked as shown, yet it has no say here.
        facts.onFileManager = true;
        verdict = decideMouseDown(facts);
        QCOMPARE(verdict.action, MouseDownAction::resolveHit);
        QVERIFY(!verdict.clickInfo);

        // The reason is put into words during the decision, so the language must change before the
        // call. The point now falls in the dialog, which wins over the file manager flag left set
        // above.
        Loc::shared().setLanguage(AppLanguage::en);
        facts.point = {300, 200};
        QCOMPARE(
            decideMouseDown(facts).reason,
            QStringLiteral(
                "Dialog “gedit” found, overlay shown. Click is inside the dialog – letting the dialog handle it."));
    }

    // Each refusal differs from the accepted call in one argument, so that argument alone causes
    // it. The last two arguments of hoverAllowed must both be present and equal: 7 and 7 pass,
    // while 7 and 9, or a missing one on either side, do not.
    void hoverRules()
    {
        QVERIFY(followsPointer(true, true, true, {}));
        QVERIFY(!followsPointer(true, true, true, Qt::AltModifier));
        QVERIFY(!followsPointer(false, true, true, {}));
        QVERIFY(!followsPointer(true, true, false, {}));
        QVERIFY(hoverAllowed(true, true, true, false, 7, 7));
        QVERIFY(!hoverAllowed(true, true, true, true, 7, 7));
        QVERIFY(!hoverAllowed(true, true, true, false, 7, 9));
        QVERIFY(!hoverAllowed(true, true, true, false, 7, std::nullopt));
        QVERIFY(!hoverAllowed(true, true, true, false, std::nullopt, 7));
        QVERIFY(!hoverAllowed(true, true, false, false, 7, 7));
    }

    // Frame numbers drop their fractions; missing names read "nil".
    void hitTexts()
    {
        // The frame is printed as left, top, right, bottom. Fractions are cut, not rounded: 10.7
        // gives 10 and 400.9 gives 400. The window number is printed in decimal, so 0x3a00007
        // reads 60817415.
        FinderHit hit;
        hit.windowNumber = 0x3a00007;
        hit.frame = QRectF(QPointF(10.7, 20.2), QPointF(300.2, 400.9));
        hit.title = QStringLiteral("Docs");
        QCOMPARE(
            hitDescription(hit),
            QStringLiteral("Click: cửa sổ số 60817415, khung 10,20,300,400, tiêu đề AX “Docs”, tab được click “nil”"
                           ", AXDocument nil"));
        // The path takes the place of the final “nil” in the description, which is why it appears
        // both before and after the line break in the expected ending.
        hit.documentPath = QStringLiteral("/home/u/Docs");
        QVERIFY(resolvedInfo(hit, QStringLiteral("/home/u/Docs"))
                    .endsWith(QStringLiteral("/home/u/Docs\n→ Chọn: /home/u/Docs")));
        Loc::shared().setLanguage(AppLanguage::en);
        QVERIFY(failedInfo(hit, QStringLiteral("boom"))
                    .startsWith(QStringLiteral("Click: window #60817415, frame 10,20,300,400")));
        QVERIFY(failedInfo(hit, QStringLiteral("boom")).endsWith(QStringLiteral("\n→ ERROR: boom")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp, its generated .moc has to be included after it.
QTEST_GUILESS_MAIN(ClickDecisionsTest)
#include "tst_ClickDecisions.moc"
