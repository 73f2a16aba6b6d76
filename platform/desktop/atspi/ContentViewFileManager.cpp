#include "ContentViewFileManager.h"

#include <QQueue>

namespace qb {
namespace {

using namespace gtktree;

constexpr int kMaxLooked = 800;

// Menus and the items of views are many and never hold what is looked for here: the walk
// passes them by, and whatever is not shown.
bool worthEntering(const AXElementRef &element)
{
    return isShowing(element) && !axIsCrowded(element);
}

// Every shown element below `root` that `match` accepts, breadth first.
QList<AXElementRef> findShown(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match,
                              int wanted = 1)
{
    QList<AXElementRef> found;
    QQueue<AXElementRef> queue;
    if (root)
        queue.enqueue(root);
    for (int looked = 0; !queue.isEmpty() && looked < kMaxLooked && found.size() < wanted; ++looked) {
        const AXElementRef element = queue.dequeue();
        if (match(element))
            found << element;
        else if (worthEntering(element))
            for (const AXElementRef &child : axElements(element, ax::children))
                queue.enqueue(child);
    }
    return found;
}

bool isItemView(const AXElementRef &element)
{
    static const QStringList views{QStringLiteral("tree table"), QStringLiteral("table"),
                                   QStringLiteral("layered pane")};
    // The side pane's tables have no name; the folder's view is named after its kind.
    return views.contains(axString(element, ax::roleName).value_or(QString())) && isShowing(element)
        && !axString(element, ax::title).value_or(QString()).isEmpty();
}

} // namespace

GtkFileManager::Program ContentViewFileManager::nemo()
{
    return {QStringLiteral("nemo"), QStringLiteral("Nemo"), QStringLiteral("Nemo")};
}

GtkFileManager::Program ContentViewFileManager::caja()
{
    return {QStringLiteral("caja"), QStringLiteral("Caja"), QStringLiteral("Caja")};
}

ContentViewFileManager::ContentViewFileManager(const Program &program, AtspiElements &elements, WindowList *windows)
    : GtkFileManager(program, elements, windows)
{ }

AXElementRef ContentViewFileManager::locationEntry(const AXElementRef &window) const
{
    return findShown(window, [](const AXElementRef &e) {
               return hasRole(e, QStringLiteral("text"))
                   && axString(e, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
           }).value(0);
}

AXElementRef ContentViewFileManager::itemView(const AXElementRef &window) const
{
    return findShown(window, isItemView).value(0);
}

// The notebook of the folder views is the page tab list whose tabs are drawn; the side pane's
// notebook and a window's only tab have no tab drawn.
QList<FileManagerTab> ContentViewFileManager::tabsOf(const AXElementRef &window) const
{
    const QList<AXElementRef> bars = findShown(
        window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("page tab list")); }, 4);
    for (const AXElementRef &bar : bars) {
        QList<FileManagerTab> tabs;
        for (const AXElementRef &page : axElements(bar, ax::children)) {
            if (!hasRole(page, QStringLiteral("page tab")) || tabs.size() >= kMaxTabs)
                continue;
            FileManagerTab tab;
            tab.frame = frameOf(page);
            if (!tab.frame.isValid())
                continue;
            tab.title = axString(page, ax::title).value_or(QString());
            tab.selected = axBool(page, ax::selected).value_or(false);
            tabs << tab;
        }
        if (!tabs.isEmpty())
            return tabs;
    }
    return {};
}

} // namespace qb
