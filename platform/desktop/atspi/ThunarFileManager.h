#pragma once

#include "GtkFileManager.h"
#include "WindowParts.h"

namespace qb {

// Thunar: the folder is the text of its location entry (its location bar in the "buttons" style
// exposes no path), the items are the rows of its list view's table; its icon and compact views
// expose no items, so there the selection cannot be read or set. Each tab's label carries its
// folder's full path as a tooltip.
class ThunarFileManager final : public GtkFileManager
{
public:
    explicit ThunarFileManager(AtspiElements &elements, WindowList *windows = nullptr);

protected:
    AXElementRef locationEntry(const AXElementRef &window) const override;
    bool showsOtherPlace(const AXElementRef &window) const override;
    AXElementRef itemView(const AXElementRef &window) const override;
    QList<FileManagerTab> tabsOf(const AXElementRef &window) const override;

private:
    // Thunar keeps a window's location entry and tab bar while the window lives, and a view's
    // table while the view shows (the panel reads the selection there several times a second).
    mutable WindowParts m_entries;
    mutable WindowParts m_tabBars;
    mutable WindowParts m_views;
};

} // namespace qb
