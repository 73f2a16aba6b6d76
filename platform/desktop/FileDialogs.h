#pragma once

#include "AXElement.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qb {

// The Open or Save dialog of another program, as found in its interface tree.
struct FileDialog {
    enum class Kind {
        gtk, // a GTK file chooser: typed locations go through its location field
        qt, // a Qt file dialog: typed locations go through its "File name:" field
    };
    Kind kind = Kind::gtk;
    AXElementRef window; // the dialog's window
    AXElementRef chooser; // GTK: the chooser widget; Qt: the "File name:" field
};

// What a move found of a GTK chooser, kept by the caller for the next move of the same dialog:
// finding it again walks the chooser, over a hundred requests its program answers late while it
// lists a big folder. A move checks what it is given and walks again when a part no longer
// answers as it did.
struct FileDialogParts {
    AXElementRef pathBar; // the bar of folder buttons
    AXElementRef field; // the text field the chooser showed beside it (a Save dialog's name), if any
    AXElementRef locationBox; // where the last location field was: the chooser puts its next one there
};

enum class FileDialogMove {
    moved, // the dialog shows the folder (checked)
    notMoved, // the folder was typed twice and the dialog still shows another one
    blocked, // a message box of the program stands in front of the dialog
    noField, // the dialog offers no field to type a location into
};

// The Open or Save dialog `application` shows, if any: a GTK chooser (a "file chooser" with a
// show-location action) or a Qt dialog (a "dialog" holding a text field named "File name:").
// Bounded walks; blocks on the program up to its elements' time-out per request.
std::optional<FileDialog> findFileDialog(const AXElementRef &application);

// How long a move waits for the other program. A typed location shows ~300 ms later on a quiet
// machine and took over 1.5 s on a busy one; the waits run out only when something is wrong, so
// a loaded machine (the desktop tests) may lengthen them freely.
struct FileDialogWaits {
    std::chrono::milliseconds field{2000}; // for the location field to appear
    std::chrono::milliseconds show{4000}; // for the dialog to show a typed folder
    std::chrono::milliseconds name{2500}; // for a Save dialog's file name to stay put back
};
void setFileDialogWaits(const FileDialogWaits &waits);

// Moves the dialog to `folder` (an absolute path) by typing it into the dialog's location field,
// then checks that the dialog shows it, and types it once more when it does not. A GTK chooser
// drops an Enter that comes before it has looked the typed folder up, so the location is entered
// again after a pause while it stays in the field and the dialog still shows its former folder;
// never once the chooser took it, when an Enter would confirm the dialog. `shown` (optional)
// runs as soon as the dialog shows the folder; a file name the user typed in a Save dialog is
// put back after it, which takes a while longer unless the dialog closes meanwhile. Waits up to
// about 3 s for the program; never call on the GUI thread. `kept` (optional) holds what the last
// move of this dialog found and takes what this one found.
FileDialogMove moveFileDialog(const FileDialog &dialog, const QString &folder, const std::function<void()> &shown = {},
                              FileDialogParts *kept = nullptr);

// The folder the dialog shows, as far as its tree says: the whole path, as a GTK chooser's path
// bar names it folder by folder or a Qt dialog's "Look in" box holds it.
std::optional<QString> fileDialogFolder(const FileDialog &dialog);

} // namespace qb
