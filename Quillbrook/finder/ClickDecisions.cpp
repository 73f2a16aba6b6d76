/*
 * Decides from a snapshot of facts what a left-button press or pointer move should lead to, and
 * forms the texts that explain it. Nothing here touches windows or starts a navigation: the caller
 * fills the facts, and BrisknavState::applyClick carries out the returned verdict. decideMouseDown
 * runs its checks in a fixed order where the first match wins, and hands presses on the hover
 * overlay to overlayClick. The functions keep no state between calls.
 */
#include "ClickDecisions.h"
#include "Localized.h"

#include <cmath>

namespace qb::ClickDecisions {

namespace {

// The action stays at its default, pass, so the program under the pointer gets the click and only
// the reason is recorded.
MouseDownVerdict pass(const QString &reason, bool hideOverlay = false)
{
    MouseDownVerdict verdict;
    verdict.reason = reason;
    verdict.hideOverlay = hideOverlay;
    return verdict;
}

QString whole(double value)
{
    // trunc drops the fraction toward zero: 12.9 gives 12 and -3.7 gives -3, where floor would
    // give -4.
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

// With x 10 and width 5, the columns 10 to 14 match and 15 does not; an area of zero width or
// height matches nothing.
bool contains(const QRect &area, QPoint point)
{
    // Origin edges included, far edges excluded.
    return point.x() >= area.x() && point.x() < area.x() + area.width() && point.y() >= area.y()
        && point.y() < area.y() + area.height();
}

// Takes the verdict by value because the caller has already written its reason, which must
// survive. Swallow is set first as the fallback, so the exits without a folder keep the click from
// the window and explain it in a message.
MouseDownVerdict overlayClick(MouseDownVerdict verdict, const HoverTarget &target)
{
    verdict.hideOverlay = true;
    verdict.action = MouseDownAction::swallow;
    if (!target.entry) {
        verdict.clickInfo = localizedFormat(
            QStringLiteral("Click qua khung mờ: “%@”\n→ LỖI: không tìm thấy trong danh sách trợ năng"), {target.name});
        verdict.message = LocalizedText{
            QStringLiteral("Không tìm thấy thư mục của “%@”. Bấm “Chẩn đoán trình quản lý file”."), {target.name}};
        return verdict;
    }
    const FinderEntry &entry = *target.entry;
    const QString shown = entry.path.isEmpty() ? localized(QStringLiteral("(không phải thư mục)")) : entry.path;
    verdict.clickInfo = localizedFormat(QStringLiteral("Click qua khung mờ: “%@”\n→ Chọn: %@"), {entry.name, shown});
    // Tested before the empty path: a hidden tab may have no path yet and would otherwise be
    // refused as not being a folder.
    if (entry.isHiddenTab()) {
        // The file manager names its folder once it shows it, which is what the click does.
        verdict.action = MouseDownAction::showTab;
        // The whole entry is kept because followShownTab later finds the tab by its tabFrame and
        // names it in the message on timeout.
        verdict.tab = entry;
        return verdict;
    }
    if (entry.path.isEmpty()) {
        verdict.message = LocalizedText{
            QStringLiteral("“%@” không phải thư mục thật (vd: Gần đây, Thùng rác, Mạng)."), {entry.name}};
        return verdict;
    }
    verdict.action = MouseDownAction::navigateToEntry;
    verdict.path = entry.path;
    return verdict;
}

} // namespace

std::optional<QRect> dialogArea(const std::optional<QRect> &dialogFrame)
{
    if (!dialogFrame)
        return std::nullopt;
    // A frame at 100,100 of 400x300 becomes 94,94 of 412x312.
    return dialogFrame->adjusted(-kDialogMargin, -kDialogMargin, kDialogMargin, kDialogMargin);
}

// The order matters. General conditions come first, then the dialog's own area, then the overlay,
// and last the window under the pointer, so a dialog lying over a file-manager window keeps its
// clicks.
MouseDownVerdict decideMouseDown(const MouseDownFacts &facts)
{
    if (!facts.enabled || !facts.axTrusted)
        return pass(localized(QStringLiteral("Bỏ qua: Brisknav tắt hoặc thiếu quyền Trợ năng.")));
    if (facts.isNavigating)
        return pass(localized(QStringLiteral("Bỏ qua: đang chuyển thư mục.")));
    if (!facts.dialogTracked)
        return pass(localized(QStringLiteral("Bỏ qua: lúc click không có hộp thoại Open/Save nào được theo dõi.")));
    // Hides the overlay as well, in step with followsPointer, which stops following while Alt is
    // held.
    if (facts.modifiers & Qt::AltModifier)
        return pass(localized(QStringLiteral("Bỏ qua: đang giữ Alt.")), true);
    // An unknown front program counts as a mismatch and appears as "?" in the reason.
    if (!facts.front || facts.front->pid != facts.dialogPid) {
        const QString frontName = facts.front && !facts.front->name.isEmpty() ? facts.front->name : QStringLiteral("?");
        return pass(localizedFormat(QStringLiteral("Bỏ qua: app phía trước là “%@”, không phải “%@”."),
                                    {frontName, facts.dialogAppName}));
    }
    // Requires a hover target too, so the dereferences of facts.hover below have a value.
    const bool overlayShown = facts.overlayShown && facts.hover;
    MouseDownVerdict verdict;
    verdict.reason = localizedFormat(
        QStringLiteral("Có hộp thoại “%@”, khung mờ %@."),
        {facts.dialogAppName, localized(overlayShown ? QStringLiteral("đang hiện") : QStringLiteral("không hiện"))});
    if (const std::optional<QRect> area = dialogArea(facts.dialogFrame); area && contains(*area, facts.point)) {
        verdict.hideOverlay = true;
        verdict.reason += localized(QStringLiteral(" Click nằm trong hộp thoại – để hộp thoại xử lý."));
        return verdict;
    }
    // Compares with the whole window frame, not just the highlighted tab, so a press anywhere on
    // that window selects the hovered entry.
    if (overlayShown && contains(facts.hover->windowFrame, facts.point))
        return overlayClick(verdict, *facts.hover);
    if (!facts.onFileManager) {
        verdict.reason += localized(QStringLiteral(" Cửa sổ trên cùng tại điểm click không phải trình quản lý file."));
        return verdict;
    }
    verdict.hideOverlay = true;
    // The path stays empty: the folder is known only after a listing, which applyClick starts
    // through resolveClick.
    verdict.action = MouseDownAction::resolveHit;
    return verdict;
}

bool followsPointer(bool dialogTracked, bool enabled, bool hoverEnabled, Qt::KeyboardModifiers modifiers)
{
    return dialogTracked && enabled && hoverEnabled && !(modifiers & Qt::AltModifier);
}

bool hoverAllowed(bool enabled, bool hoverEnabled, bool axTrusted, bool isNavigating, std::optional<qint64> dialogPid,
                  std::optional<qint64> frontPid)
{
    // Both pids must be present before they are compared; two missing ones would otherwise compare
    // equal and allow the overlay.
    return enabled && hoverEnabled && axTrusted && !isNavigating && dialogPid && frontPid && *frontPid == *dialogPid;
}

// Missing titles and paths are written as "nil", which keeps them apart from empty ones.
// QRectF::right() is left + width, without the offset of QRect: left 10.5 and width 200.4 give
// 210.9, shown as 210.
QString hitDescription(const FinderHit &hit)
{
    const QRectF &frame = hit.frame;
    return localizedFormat(QStringLiteral("Click: cửa sổ số %@, khung %@,%@,%@,%@"),
                           {QString::number(hit.windowNumber), whole(frame.left()), whole(frame.top()),
                            whole(frame.right()), whole(frame.bottom())})
        + localizedFormat(
               QStringLiteral(", tiêu đề AX “%@”, tab được click “%@”"),
               {hit.title.value_or(QStringLiteral("nil")), hit.clickedTabTitle.value_or(QStringLiteral("nil"))})
        + QStringLiteral(", AXDocument ") + hit.documentPath.value_or(QStringLiteral("nil"));
}

QString resolvedInfo(const FinderHit &hit, const QString &path)
{
    return hitDescription(hit) + localizedFormat(QStringLiteral("\n→ Chọn: %@"), {path});
}

QString failedInfo(const FinderHit &hit, const QString &errorMessage)
{
    return hitDescription(hit) + localizedFormat(QStringLiteral("\n→ LỖI: %@"), {errorMessage});
}

} // namespace qb::ClickDecisions
