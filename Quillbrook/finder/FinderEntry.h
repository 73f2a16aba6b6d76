#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace qb {

// One window or tab of the file manager as its listing reports it; one entry per tab.
struct FinderEntry {
    int index = 0; // 1-based position in the listing
    std::optional<qint64> windowID; // the file manager's own id; none here (the tree has none)
    std::optional<QRect> frame; // the window's frame, global coordinates, origin top-left
    QString name; // the tab's title, kept as it is (tabs and line feeds included)
    QString path; // the absolute folder it shows, without trailing slash; "" for no real folder
    QString error; // what could not be read for this entry; "" when everything was
    std::optional<QRect> tabFrame; // the tab's button, for a window with a tab bar
    bool selectedTab = false; // the tab shown in its window (windows without tabs: false)
    QString program; // the class of its window ("Nemo"); "" when not said

    // A tab its window does not show: the file manager names its folder only once it is shown.
    bool isHiddenTab() const { return tabFrame && !selectedTab && path.isEmpty(); }
    bool operator==(const FinderEntry &) const = default;
};

// The file manager's windows, read as structured data (never split from text).
struct FinderListResult {
    QList<FinderEntry> entries;
    int reportedCount = 0; // windows and tabs the file manager reported, read or not
};

// A window of the file manager: its first entry's frame, each entry one tab.
using FinderGroup = QList<FinderEntry>;

} // namespace qb
