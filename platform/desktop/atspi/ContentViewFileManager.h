#pragma once

#include "GtkFileManager.h"

namespace qb {

// Nemo and Caja, which lay out their windows alike: the folder is the text of the location
// entry (shown with Ctrl+L, or always with the program's "location entry" setting; its path bar
// of buttons gives no path); the items are the rows of the list view's table or the children of
// the icon and compact views, which offer selection; the tabs are the pages of the notebook
// holding the views, named by their folder's name (a tab in the back does not say its folder).
class ContentViewFileManager final : public GtkFileManager
{
public:
    static Program nemo();
    static Program caja();
    ContentViewFileManager(const Program &program, AtspiElements &elements, WindowList *windows = nullptr);

protected:
    AXElementRef locationEntry(const AXElementRef &window) const override;
    AXElementRef itemView(const AXElementRef &window) const override;
    QList<FileManagerTab> tabsOf(const AXElementRef &window) const override;
};

} // namespace qb
