#pragma once

#include "FinderEntry.h"
#include "LocalizedText.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <optional>

namespace qb {

// The program in front when a click arrives.
struct FrontApp {
    qint64 pid = 0;
    QString name; // "" when it has none
};

// What the hover overlay shows over a file-manager window.
struct HoverTarget {
    quint64 windowNumber = 0;
    QRect windowFrame; // global, origin top-left, with the window manager's decorations
    std::optional<QRect> highlight; // the tab under the pointer when it is not the shown one
    std::optional<QRect> tab; // the tab under the pointer, shown or not
    std::optional<FinderEntry> entry; // none when the listing did not contain the window
    QString name;
    bool operator==(const HoverTarget &) const = default;
};

// A file-manager window (or tab) under a click.
struct FinderHit {
    quint64 windowNumber = 0;
    QRectF frame;
    std::optional<QString> title;
    std::optional<QString> clickedTabTitle;
    std::optional<QString> documentPath;
};

// Everything a left-button press is decided on, read on the GUI thread at the press.
struct MouseDownFacts {
    QPoint point;
    Qt::KeyboardModifiers modifiers;
    bool enabled = false;
    bool axTrusted = false;
    bool isNavigating = false;
    bool dialogTracked = false;
    qint64 dialogPid = 0;
    QString dialogAppName;
    std::optional<QRect> dialogFrame;
    std::optional<FrontApp> front;
    bool overlayShown = false; // its panel is visible and it has a target
    std::optional<HoverTarget> hover;
    bool onFileManager = false; // the topmost window at the point is the file manager's
};

enum class MouseDownAction {
    pass, // the program under the pointer gets the click
    swallow, // taken, nothing to move (the message says why)
    navigateToEntry, // taken: move the dialog to `path`
    resolveHit, // taken: find the clicked window's folder, then move the dialog there
    showTab, // passed on, so the file manager shows the hidden tab `tab`; then moved to its folder
};

struct MouseDownVerdict {
    MouseDownAction action = MouseDownAction::pass;
    bool hideOverlay = false;
    QString reason; // lastDownReason
    std::optional<QString> clickInfo; // lastClickInfo when it changes
    std::optional<LocalizedText> message; // lastMessage when it changes
    QString path; // for navigateToEntry
    std::optional<FinderEntry> tab; // for showTab
    bool swallowed() const { return action != MouseDownAction::pass && action != MouseDownAction::showTab; }
};

// Pure decisions of dialog navigation on clicks and pointer moves; every text is formed here.
namespace ClickDecisions {
// The margin around the dialog within which clicks stay the dialog's.
constexpr int kDialogMargin = 6;

MouseDownVerdict decideMouseDown(const MouseDownFacts &facts);
// The area the click goes to the dialog in: its frame grown by the margin on every side.
std::optional<QRect> dialogArea(const std::optional<QRect> &dialogFrame);
// Whether a pointer move is handed to the overlay (else the overlay hides).
bool followsPointer(bool dialogTracked, bool enabled, bool hoverEnabled, Qt::KeyboardModifiers modifiers);
bool hoverAllowed(bool enabled, bool hoverEnabled, bool axTrusted, bool isNavigating, std::optional<qint64> dialogPid,
                  std::optional<qint64> frontPid);
// "Click: window #…, frame …, title …, tab …, document …", frame numbers with fractions dropped.
QString hitDescription(const FinderHit &hit);
QString resolvedInfo(const FinderHit &hit, const QString &path);
QString failedInfo(const FinderHit &hit, const QString &errorMessage);
} // namespace ClickDecisions

} // namespace qb
