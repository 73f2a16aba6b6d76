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

} // namespace qb::test
