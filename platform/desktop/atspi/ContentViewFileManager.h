#pragma once

#include "GtkFileManager.h"
#include "WindowParts.h"

namespace qb {

// Nemo and Caja, which lay out their windows alike: the folder is the text of the location
// entry (shown with Ctrl+L, or always with the program's "location entry" setting), or else the
// path its path bar of buttons names; the items are the rows of the list view's table or the
// children of the icon and compact views, which offer selection; the tabs are the pages of the
// notebook holding the views, named by their folder's name (a tab in the back does not say its
// folder).
class ContentViewFileManager final : public GtkFileManager
{
public:
    // How a window showing its path bar takes a typed folder.
    enum class HiddenEntry {
        // The tool bar's button beside the path bar shows the entry until a folder is opened
        // (Nemo).
        shownByItsButton,
        // The entry stays in the tree, hidden, beside the path bar, and opens what is typed
        // into it (Caja).
        keptInTheTree,
    };
    static Program nemo();
    static Program caja();
    ContentViewFileManager(const Program &program, AtspiElements &elements, WindowList *windows = nullptr);

protected:
    AXElementRef locationEntry(const AXElementRef &window) const override;
    QString pathBarFolder(const AXElementRef &window) const override;
    bool showsOtherPlace(const AXElementRef &window) const override;
    QString unreadFolderReason() const override;
    AXElementRef entryToType(const AXElementRef &window) const override;
    AXElementRef itemView(const AXElementRef &window) const override;
    QList<FileManagerTab> tabsOf(const AXElementRef &window) const override;

private:
    HiddenEntry m_hiddenEntry;
    // A window's location entry and view while they show (the panel reads the folder and the
    // selection several times a second).
    mutable WindowParts m_entries;
    mutable WindowParts m_views;
};

} // namespace qb
