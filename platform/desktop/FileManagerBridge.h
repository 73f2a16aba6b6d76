#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace qb {

// The front window of the desktop's file manager: the folder it shows and the items selected
// in it, and moving it. Every call may block on the file manager, so none is made on the GUI
// thread.
class FileManagerBridge
{
public:
    virtual ~FileManagerBridge() = default;
    // Why the file manager cannot be followed right now ("" when it can), as the user reads it.
    virtual QString unavailableReason() const = 0;
    // The folder the front window shows (an absolute path without trailing slash).
    virtual std::optional<QString> currentFolder() = 0;
    // Absolute paths of the selected items, in the window's order. Empty when nothing is
    // selected or the view does not expose its items (see unavailableReason of `selection`).
    virtual QStringList selection() = 0;
    // Selects the one item named `name` in the front window; false when it is not listed.
    virtual bool selectItem(const QString &name) = 0;
    // Makes the front window show `folder`; true once it does.
    virtual bool goToFolder(const QString &folder) = 0;
};

// The file manager of the desktop the program runs on; with none installed nothing is known.
FileManagerBridge &fileManagerBridge();
void setFileManagerBridge(FileManagerBridge *bridge); // nullptr: none

} // namespace qb
