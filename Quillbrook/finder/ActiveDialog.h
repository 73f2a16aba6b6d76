#pragma once

#include "DesktopAvailability.h"
#include "FileDialogs.h"

#include <QRect>
#include <functional>
#include <optional>

namespace qb {

// An Open or Save dialog of this program itself, moved without reading any tree.
struct OwnFileDialog {
    QRect frame; // global coordinates, origin top-left
    std::function<void(const QString &folder)> showFolder; // sets its folder and raises it
};

// The Open or Save dialog the controller tracks.
struct ActiveDialog {
    qint64 pid = 0; // the program showing it
    FileDialog dialog; // another program's dialog as found in its tree
    QString appName;
    DesktopWindowId window = 0; // the window showing it, 0 when unknown
    std::optional<QRect> frame; // global coordinates, origin top-left; none when unreadable
    std::optional<OwnFileDialog> ownPanel; // this program's own dialog
};

} // namespace qb
