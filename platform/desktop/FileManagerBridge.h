#pragma once

#include "AXElement.h"
#include "DesktopAvailability.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace qb {

// One tab of a file-manager window.
struct FileManagerTab {
    QString title;
    QRect frame; // global coordinates, origin top-left
    bool selected = false;
    QString folder; // the absolute path it shows; "" when the tree does not say
    AXElementRef element; // the tab itself, pressed to bring it to the front
};

// One window of the file manager, as its interface tree shows it. Names are kept as they are
// (a folder name may hold a tab or a line feed).
struct FileManagerWindow {
    QString title;
    QRect frame; // global coordinates, origin top-left
    QString folder; // the absolute path its shown tab shows; "" when it shows no folder
    QList<FileManagerTab> tabs; // empty when the window has no tab bar
    QString windowClass{}; // of the program showing it ("Nemo"); "" when not said
};

// The front window of the desktop's file manager: the folder it shows and the items selected
// in it, and moving it. Every call may block on the file manager, so none is made on the GUI
// thread.
class FileManagerBridge
{
public:
    virtual ~FileManagerBridge() = default;
    // Why the file manager cannot be followed right now ("" when it can), as the user reads it.
    virtual QString unavailableReason() const = 0;
    // When the front file manager is one the program has no back end for: which one it is and
    // what works instead, as the user reads it; "" otherwise.
    virtual QString unsupportedReason() const { return {}; }
    // The folder the front window shows (an absolute path without trailing slash).
    virtual std::optional<QString> currentFolder() = 0;
    // Absolute paths of the selected items, in the window's order. Empty when nothing is
    // selected or the view does not expose its items (see unavailableReason of `selection`).
    virtual QStringList selection() = 0;
    // Selects the one item named `name` in the front window; false when it is not listed.
    virtual bool selectItem(const QString &name) = 0;
    // Selects the items named `names`, and only those, in the front window; false unless every
    // one is listed.
    virtual bool selectItems(const QStringList &names) { return names.size() == 1 && selectItem(names.first()); }
    // Whether items of the front window can be selected at all (Nautilus's cannot be).
    virtual bool selectsItems() const { return true; }
    // Makes the front window show `folder`; true once it does.
    virtual bool goToFolder(const QString &folder) = 0;
    // Every window of the file manager; an empty list when it does not run, the reason when its
    // windows cannot be read.
    virtual DesktopResult<QList<FileManagerWindow>> windows() { return DesktopError{unavailableReason()}; }
    // The windows of the file manager whose windows carry `windowClass`; a bridge serving one
    // file manager lists all of its own.
    virtual DesktopResult<QList<FileManagerWindow>> windowsOf(const QString &windowClass)
    {
        Q_UNUSED(windowClass);
        return windows();
    }
};

// The file manager of the desktop the program runs on; with none installed nothing is known.
FileManagerBridge &fileManagerBridge();
void setFileManagerBridge(FileManagerBridge *bridge); // nullptr: none

} // namespace qb
