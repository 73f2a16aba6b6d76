#pragma once

#include "BrisknavState.h"
#include "DesktopSession.h"
#include "FinderListing.h"

#include <QCoreApplication>
#include <optional>

namespace qb::test {

// What the dialog-navigation tests and benchmark ask of a running desktop session.

// The entry the file-manager listing gives for `path`, once the listing has answered.
inline std::optional<FinderEntry> listedEntry(FileManagerBridge *bridge, const QString &path)
{
    FinderListing listing(bridge);
    std::optional<FinderListOutcome> answer;
    listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
    if (!waitUntil([&] { return answer.has_value(); }) || !*answer)
        return std::nullopt;
    for (const FinderEntry &entry : (*answer)->entries)
        if (entry.path == path)
            return entry;
    return std::nullopt;
}

// Ticks the controller until it tracks a dialog of `pid`.
inline bool tracksDialogOf(BrisknavState &state, qint64 pid,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    return waitUntil(
        [&] {
            state.tick();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            return state.activeDialog() && state.activeDialog()->pid == pid;
        },
        timeout);
}

// Waits until the controller reports the dialog moved to `folder` and the navigation ended;
// `why` says what it reported otherwise.
inline bool reportsMove(BrisknavState &state, const QString &folder, QString *why)
{
    const QString moved = QStringLiteral("Đã chuyển %1 tới: %2").arg(state.dialogAppName(), folder);
    const bool ok = waitUntil([&] {
        QCoreApplication::processEvents();
        state.navigator().drain();
        QCoreApplication::processEvents();
        return state.lastMessage() == moved && !state.isNavigating();
    });
    *why = state.lastDownReason() + QLatin1Char('\n') + state.lastClickInfo() + QLatin1Char('\n') + state.lastMessage();
    return ok;
}

// A left click at `point` of the screen, as the user's pointer gives it.
inline bool clickAt(const DesktopSession &session, QPoint point)
{
    return session
        .run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                         QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})
        .succeeded();
}

// Tracks the chooser of `zenity` and puts it in the top left corner, 500 × 400, clear of windows
// placed right of x = 600; waits until the controller has its new frame and gates the file
// managers' windows.
inline bool chooserAtTheLeft(const DesktopSession &session, BrisknavState &state, qint64 zenity)
{
    if (!tracksDialogOf(state, zenity))
        return false;
    const QString chooser = QString::number(state.activeDialog()->window);
    const auto xdotool = [&](const QStringList &arguments) {
        return session.run(QStringLiteral("xdotool"), arguments).succeeded();
    };
    if (!xdotool({QStringLiteral("windowsize"), chooser, QStringLiteral("500"), QStringLiteral("400")})
        || !xdotool({QStringLiteral("windowmove"), chooser, QStringLiteral("0"), QStringLiteral("0")}))
        return false;
    return waitUntil([&] {
        state.tick();
        state.drainDetection();
        QCoreApplication::sendPostedEvents();
        return state.dialogFrame() && state.dialogFrame()->right() < 560 && state.tapActive();
    });
}

// The tree below `root` as indented lines (role, name, value, pressed, hidden), for a failure
// message: what a user would see of a dialog that did not do what was asked.
inline QString treeText(const AXElementRef &root, int depth = 0)
{
    if (!root || depth > 14)
        return {};
    QString line = QString(depth * 2, QLatin1Char(' ')) + axString(root, ax::roleName).value_or(QStringLiteral("?"));
    if (const std::optional<QString> title = axString(root, ax::title); title && !title->isEmpty())
        line += QStringLiteral(" \"%1\"").arg(*title);
    if (const std::optional<QString> value = axString(root, ax::value); value && !value->isEmpty())
        line += QStringLiteral(" =%1").arg(*value);
    if (axBool(root, ax::checked).value_or(false))
        line += QStringLiteral(" [pressed]");
    if (!axBool(root, ax::showing).value_or(true))
        line += QStringLiteral(" [hidden]");
    QString text = line + QLatin1Char('\n');
    if (axIsCrowded(root))
        return text;
    for (const AXElementRef &child : axElements(root, ax::children))
        text += treeText(child, depth + 1);
    return text;
}

} // namespace qb::test
