#include "ContentViewFileManager.h"

#include "Loc.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QQueue>
#include <QThread>

namespace qb {
namespace {

using namespace gtktree;

constexpr int kMaxLooked = 800;
constexpr auto kEntryDeadline = std::chrono::milliseconds(1500);
// No path is deeper than this many buttons.
constexpr int kMaxButtons = 256;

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

bool isPathText(const AXElementRef &element)
{
    return hasRole(element, QStringLiteral("text"))
        && axString(element, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
}

// The path bar: a row of toggle buttons, one per folder from the shown one's deepest
// descendant seen up to the first folder the bar starts from, the shown one checked, and the
// two scroll arrows. Other toggle buttons (the view switches, the side pane's) carry a
// description, or share their row with other kinds of element.
bool isPathBar(const AXElementRef &element)
{
    if (!hasRole(element, QStringLiteral("panel")))
        return false;
    int buttons = 0, checked = 0;
    for (const AXElementRef &child : axElements(element, ax::children)) {
        if (hasRole(child, QStringLiteral("toggle button"))) {
            if (!axString(child, ax::description).value_or(QString()).isEmpty())
                return false;
            ++buttons;
            checked += axBool(child, ax::checked).value_or(false);
        } else if (!hasRole(child, QStringLiteral("push button"))) {
            return false;
        }
    }
    return buttons > 0 && checked == 1;
}

AXElementRef pathBarOf(const AXElementRef &window)
{
    return findShown(window, isPathBar).value(0);
}

// The path the bar's buttons name: from the checked button up to the last, which must be the
// root ("/", or unnamed in Nemo). A bar starting elsewhere (a mount, a network place) names no
// path, and neither does one whose names are not the folders' own (a name shown translated):
// the path must lead to a folder.
QString pathNamedBy(const AXElementRef &bar)
{
    QStringList names;
    bool fromChecked = false;
    for (const AXElementRef &child : axElements(bar, ax::children)) {
        if (!hasRole(child, QStringLiteral("toggle button")) || names.size() >= kMaxButtons)
            continue;
        fromChecked = fromChecked || axBool(child, ax::checked).value_or(false);
        if (fromChecked)
            names << axString(child, ax::title).value_or(QString());
    }
    if (names.isEmpty() || (names.last() != QLatin1String("/") && !names.last().isEmpty()))
        return {};
    names.removeLast();
    QString path;
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        if (name->isEmpty() || name->contains(QLatin1Char('/')) || *name == QLatin1String(".")
            || *name == QLatin1String(".."))
            return {};
        path += QLatin1Char('/') + *name;
    }
    if (path.isEmpty())
        path = QStringLiteral("/");
    return QFileInfo(path).isDir() ? path : QString();
}

// The element of `bar`'s ancestors that sits in the tool bar.
AXElementRef toolItemOf(const AXElementRef &bar)
{
    AXElementRef current = bar;
    for (int depth = 0; depth < 8 && current; ++depth) {
        const AXElementRef parent = axElement(current, ax::parent).value_or(nullptr);
        if (hasRole(parent, QStringLiteral("tool bar")))
            return current;
        current = parent;
    }
    return nullptr;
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
    , m_hiddenEntry(program.application == QLatin1String("nemo") ? HiddenEntry::shownByItsButton
                                                                  : HiddenEntry::keptInTheTree)
{ }

AXElementRef ContentViewFileManager::locationEntry(const AXElementRef &window) const
{
    return m_entries.find(window, [&] { return findShown(window, isPathText).value(0); }, isPathText);
}

QString ContentViewFileManager::pathBarFolder(const AXElementRef &window) const
{
    const AXElementRef bar = pathBarOf(window);
    return bar ? pathNamedBy(bar) : QString();
}

bool ContentViewFileManager::showsOtherPlace(const AXElementRef &window) const
{
    return !findShown(window, [](const AXElementRef &e) {
                return hasRole(e, QStringLiteral("text")) && isShowing(e) && isOtherPlace(axString(e, ax::value));
            }).isEmpty();
}

// The path bar is read too: it names no folder when it starts elsewhere than at the root; on a
// mounted drive the location entry still gives the path.
QString ContentViewFileManager::unreadFolderReason() const
{
    return localizedFormat(
        QStringLiteral(
            "Thanh nút đường dẫn của %@ không chỉ ra thư mục nào trên máy (như khi thanh bắt đầu từ ổ gắn ngoài, vị trí mạng hay Thùng rác). Với ổ gắn ngoài, bấm Ctrl+L để hiện ô địa chỉ."),
        {program().name});
}

AXElementRef ContentViewFileManager::entryToType(const AXElementRef &window) const
{
    if (const AXElementRef entry = locationEntry(window))
        return entry;
    const AXElementRef bar = pathBarOf(window);
    if (!bar)
        return nullptr;
    if (m_hiddenEntry == HiddenEntry::keptInTheTree) {
        // Beside the bar, in the location bar holding both.
        const AXElementRef locationBar = axElement(bar, ax::parent).value_or(nullptr);
        return axFind(locationBar, isPathText, 4, 40);
    }
    // The first button of the tool item after the path bar's shows the entry.
    const AXElementRef item = toolItemOf(bar);
    const AXElementRef toolbar = axElement(item, ax::parent).value_or(nullptr);
    const QList<AXElementRef> items = axElements(toolbar, ax::children);
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size() && at < 0; ++i)
        if (axEqual(items.at(i), item))
            at = i;
    const AXElementRef toggle = at >= 0 && at + 1 < items.size()
        ? axFind(items.at(at + 1),
                 [](const AXElementRef &e) { return hasRole(e, QStringLiteral("push button")) && isShowing(e); }, 3, 20)
        : nullptr;
    if (!toggle || !axString(toggle, ax::title).value_or(QString()).isEmpty() || !toggle->performAction(AXAction::press))
        return nullptr;
    const QDeadlineTimer deadline(kEntryDeadline);
    while (!deadline.hasExpired()) {
        if (const AXElementRef entry = locationEntry(window))
            return entry;
        QThread::msleep(30);
    }
    return nullptr;
}

AXElementRef ContentViewFileManager::itemView(const AXElementRef &window) const
{
    // Another tab in front, or another view of the folder, and the view kept no longer shows.
    return m_views.find(window, [&] { return findShown(window, isItemView).value(0); }, isItemView);
}

// The notebook of the folder views is the page tab list whose tabs are drawn; the side pane's
// notebook and a window's only tab have no tab drawn. A tab scrolled out of a bar too narrow for
// all of them is kept without a frame: it lies nowhere the pointer can reach.
QList<FileManagerTab> ContentViewFileManager::tabsOf(const AXElementRef &window) const
{
    const QList<AXElementRef> bars = findShown(
        window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("page tab list")); }, 4);
    for (const AXElementRef &bar : bars) {
        QList<FileManagerTab> tabs;
        bool drawn = false;
        for (const AXElementRef &page : axElements(bar, ax::children)) {
            if (!hasRole(page, QStringLiteral("page tab")) || tabs.size() >= kMaxTabs)
                continue;
            FileManagerTab tab;
            tab.frame = frameOf(page);
            drawn = drawn || tab.frame.isValid();
            tab.title = axString(page, ax::title).value_or(QString());
            tab.selected = axBool(page, ax::selected).value_or(false);
            tab.element = page;
            tabs << tab;
        }
        if (drawn)
            return tabs;
    }
    return {};
}

} // namespace qb
