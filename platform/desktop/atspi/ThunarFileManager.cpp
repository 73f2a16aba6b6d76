/*
 * Finds the parts of a Thunar window by role and state, and hands them to the base class as
 * location entry, item view and tabs. Entry, table and tab bar are kept per window, each with its
 * own test of whether the kept element still serves, so that repeated reads can avoid walking the
 * tree. The tabs themselves are read anew at each call.
 */
#include "ThunarFileManager.h"

namespace qb {
namespace {

using namespace gtktree;

} // namespace

ThunarFileManager::ThunarFileManager(AtspiElements &elements, WindowList *windows)
    : GtkFileManager({QStringLiteral("thunar"), QStringLiteral("Thunar"), QStringLiteral("Thunar")}, elements, windows)
{ }

AXElementRef ThunarFileManager::locationEntry(const AXElementRef &window) const
{
    const auto showsFolder = [](const AXElementRef &e) {
        return isShowing(e) && axString(e, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
    };
    return m_entries.find(
        window,
        [&] {
            return axFindControl(window,
                                 [&](const AXElementRef &e) { return hasRole(e, QStringLiteral("text")) && showsFolder(e); });
        },
        showsFolder);
}

// Asked only when no folder could be read: the walk is not kept.
bool ThunarFileManager::showsOtherPlace(const AXElementRef &window) const
{
    return axFindControl(window, [](const AXElementRef &e) {
               return hasRole(e, QStringLiteral("text")) && isShowing(e) && isOtherPlace(axString(e, ax::value));
           })
        != nullptr;
}

AXElementRef ThunarFileManager::itemView(const AXElementRef &window) const
{
    const auto walk = [&] {
        // The table is sought inside the showing pane only, so that a table elsewhere in the
        // window is not taken for the folder's items.
        const AXElementRef pane = axFindControl(window, [](const AXElementRef &e) {
            return hasRole(e, QStringLiteral("directory pane")) && isShowing(e);
        });
        return axFindControl(
            pane, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("table")); }, 3, 40);
    };
    // Another tab in front, or another view of the folder, and the table kept no longer shows.
    return m_views.find(window, walk, isShowing);
}

QList<FileManagerTab> ThunarFileManager::tabsOf(const AXElementRef &window) const
{
    const auto walk = [&] {
        return axFindControl(
            window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("page tab list")); }, 10, 300);
    };
    // Accepts whatever bar is kept, so a dead one is noticed only by its lack of children below.
    const auto kept = [](const AXElementRef &) { return true; };
    // A bar always holds its window's tab: one that answers none is gone, and looked for again.
    QList<AXElementRef> pages = axElements(m_tabBars.find(window, walk, kept), ax::children);
    if (pages.isEmpty()) {
        // Since `kept` refuses nothing, the bar must be forgotten before a second search can walk
        // the tree again. If that finds no pages either, the list is empty.
        m_tabBars.forget(window);
        pages = axElements(m_tabBars.find(window, walk, kept), ax::children);
    }
    QList<FileManagerTab> tabs;
    for (const AXElementRef &page : std::as_const(pages)) {
        if (!hasRole(page, QStringLiteral("page tab")) || tabs.size() >= kMaxTabs)
            continue;
        FileManagerTab tab;
        tab.title = axString(page, ax::title).value_or(QString());
        tab.frame = frameOf(page);
        tab.selected = axBool(page, ax::selected).value_or(false);
        tab.element = page;
        // The path is a description on the page or on an element a few levels inside it. Where
        // none starts with "/", the tab is still listed, with an empty folder.
        const AXElementRef described = axFindControl(
            page,
            [](const AXElementRef &e) {
                return axString(e, ax::description).value_or(QString()).startsWith(QLatin1Char('/'));
            },
            3, 12);
        tab.folder = absoluteOrEmpty(axString(described, ax::description));
        tabs << tab;
    }
    return tabs;
}

} // namespace qb
