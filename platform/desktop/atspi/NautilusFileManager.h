#pragma once

#include "GtkFileManager.h"

namespace qb {

// Nautilus (GTK 4): its location entry is in the tree with the folder's path whether it or the
// path bar is shown, so the folder is read and moved. Its items are not: GTK 4.8 keeps the
// window's first folder's items (and its first title) in the tree after the window moves to
// another folder, so a selection read there would name files of the wrong folder. GTK 4 gives
// no element a place on the screen either: its windows are matched by title only. A folder is
// typed into its entry only while the entry is shown: hidden behind the path bar, it takes the
// text but Nautilus does not go there, and would then name the typed folder as its own.
class NautilusFileManager final : public GtkFileManager
{
public:
    explicit NautilusFileManager(AtspiElements &elements, WindowList *windows = nullptr);

    bool selectsItems() const override { return false; }

protected:
    AXElementRef locationEntry(const AXElementRef &window) const override;
    bool showsOtherPlace(const AXElementRef &window) const override;
    AXElementRef entryToType(const AXElementRef &window) const override;
    AXElementRef itemView(const AXElementRef &window) const override;
    QList<FileManagerTab> tabsOf(const AXElementRef &window) const override;
};

} // namespace qb
