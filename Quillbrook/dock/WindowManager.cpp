#include "WindowManager.h"

#include "DesktopElements.h"
#include "Localized.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QCoreApplication>

namespace qb {
namespace {

// Content the tab strip never sits in; searching them would walk every item of a folder.
const QStringList &containerRoles()
{
    static const QStringList roles{
        QStringLiteral("AXScrollArea"), QStringLiteral("AXOutline"),    QStringLiteral("AXTable"),
        QStringLiteral("AXBrowser"),    QStringLiteral("AXList"),       QStringLiteral("AXWebArea"),
        QStringLiteral("AXTextArea"),   QStringLiteral("AXCollection"), QStringLiteral("AXGrid"),
    };
    return roles;
}

bool belongsTo(const DesktopWindow &window, const DockItemInfo &item)
{
    if (item.pid != 0)
        return window.pid == item.pid;
    // A window that names no process: its program is its class.
    return window.pid == 0 && !item.bundleIdentifier.isEmpty() && window.program == item.bundleIdentifier;
}

bool hasRole(const AXElementRef &element, const QString &role)
{
    return axString(element, ax::role) == role;
}

// The interface element of one window of the program: the window of the same title, the one
// nearest to the window's place when several share it.
AXElementRef windowElement(const QList<AXElementRef> &elements, const DesktopWindow &window)
{
    AXElementRef best;
    qreal bestDistance = 0;
    for (const AXElementRef &element : elements) {
        if (!hasRole(element, QStringLiteral("AXWindow")) || axString(element, ax::title) != window.title)
            continue;
        const std::optional<QPointF> position = axPosition(element);
        const qreal distance = position ? (*position - QPointF(window.frame.topLeft())).manhattanLength() : 1e9;
        if (!best || distance < bestDistance) {
            best = element;
            bestDistance = distance;
        }
    }
    return best;
}

QList<WindowFields> fieldsFor(const DesktopWindow &window, const AXElementRef &element)
{
    WindowFields fields;
    fields.windowID = window.id;
    fields.ownerWindow = window.id;
    fields.axElement = element;
    fields.pid = window.pid;
    fields.appName = window.program;
    // The window list cannot tell an unreadable title from a missing one: both are untitled.
    fields.title = window.title.isEmpty() ? localized(QStringLiteral("Không tiêu đề")) : window.title;
    fields.isMinimized = window.minimized;
    const QList<WindowManager::TabInfo> tabs
        = element && !window.minimized ? WindowManager::tabs(element) : QList<WindowManager::TabInfo>{};
    if (tabs.size() < 2)
        return {fields};
    QList<WindowFields> records;
    for (const WindowManager::TabInfo &tab : tabs) {
        WindowFields record = fields;
        record.windowID = tab.selected ? window.id : 0;
        record.tabElement = tab.element;
        record.title = tab.title.isEmpty() ? fields.title : tab.title;
        records.append(record);
    }
    return records;
}

} // namespace

WindowManager::Listing WindowManager::windowsForApp(const DockItemInfo &item, Tabs tabs)
{
    WindowList &list = windowList();
    if (const DesktopAvailability availability = list.availability(); !availability.available)
        return DesktopError{availability.reason};
    const qint64 self = QCoreApplication::applicationPid();
    QList<DesktopWindow> windows;
    for (const DesktopWindow &window : list.windows())
        if (belongsTo(window, item) && window.pid != self)
            windows.append(window);
    QList<AXElementRef> elements;
    const bool fileManager = !windows.isEmpty() && windows.first().program == fileManagerClass;
    if (tabs == Tabs::read && fileManager && windows.first().pid != 0) {
        // Tabs are looked for in the file manager only, through its interface tree; elements
        // reached from the application wait for it as long as it does.
        if (const AXElementRef application = desktopElements().application(windows.first().pid, kApplicationTimeout))
            elements = axElements(application, ax::windows);
    }
    QList<WindowFields> records;
    for (const DesktopWindow &window : std::as_const(windows))
        records.append(fieldsFor(window, window.minimized ? nullptr : windowElement(elements, window)));
    return records;
}

bool WindowManager::mayHaveTabs(const WindowRecords &records)
{
    return std::any_of(records.cbegin(), records.cend(), [](const std::shared_ptr<WindowInfo> &record) {
        return record->appName() == fileManagerClass && !record->isMinimized();
    });
}

WindowManager::Listing WindowManager::allWindows()
{
    WindowList &list = windowList();
    if (const DesktopAvailability availability = list.availability(); !availability.available)
        return DesktopError{availability.reason};
    const qint64 self = QCoreApplication::applicationPid();
    QList<WindowFields> records;
    for (const DesktopWindow &window : list.windows()) {
        if (window.pid == self || window.minimized)
            continue;
        if (window.frame.isValid()
            && (window.frame.width() < kMinSwitcherSide || window.frame.height() < kMinSwitcherSide))
            continue;
        WindowFields fields;
        fields.windowID = window.id;
        fields.ownerWindow = window.id;
        fields.pid = window.pid;
        fields.appName = window.program;
        fields.title = window.title.isEmpty() ? window.program : window.title;
        records.append(fields);
    }
    return records;
}

QList<WindowManager::TabInfo> WindowManager::tabs(const AXElementRef &window)
{
    const AXElementRef group = findTabGroup(window, 0);
    if (!group)
        return {};
    QList<TabInfo> result;
    for (const AXElementRef &child : axElements(group, ax::children)) {
        if (!hasRole(child, QStringLiteral("AXRadioButton")))
            continue;
        const std::optional<AXAttributeValue> value = child->copyAttributeValue(ax::value);
        const bool selectedByValue
            = value && std::holds_alternative<double>(*value) && int(std::get<double>(*value)) == 1;
        result.append({axString(child, ax::title).value_or(QString()), child,
                       axBool(child, ax::selected).value_or(false) || selectedByValue});
    }
    return result;
}

AXElementRef WindowManager::findTabGroup(const AXElementRef &element, int depth)
{
    if (depth > kTabGroupDepth)
        return nullptr;
    const QList<AXElementRef> children = axElements(element, ax::children);
    for (const AXElementRef &child : children) {
        if (!hasRole(child, QStringLiteral("AXTabGroup")))
            continue;
        const QList<AXElementRef> tabs = axElements(child, ax::children);
        if (std::any_of(tabs.cbegin(), tabs.cend(),
                        [](const AXElementRef &tab) { return hasRole(tab, QStringLiteral("AXRadioButton")); }))
            return child;
    }
    for (const AXElementRef &child : children) {
        const QString role = axString(child, ax::role).value_or(QString());
        if (role == QLatin1String("AXTabGroup") || containerRoles().contains(role))
            continue;
        if (AXElementRef found = findTabGroup(child, depth + 1))
            return found;
    }
    return nullptr;
}

void WindowManager::pressTab(const AXElementRef &tab)
{
    if (!tab)
        return;
    tab->performAction(AXAction::press);
}

DesktopResult<void> WindowManager::focus(const WindowFields &record)
{
    // Activating restores a minimized window too.
    DesktopResult<void> activated = windowList().activate(record.ownerWindow);
    if (activated.ok() && record.tabElement)
        pressTab(record.tabElement);
    return activated;
}

DesktopResult<void> WindowManager::raiseWindow(const WindowFields &record)
{
    if (record.isMinimized)
        return {};
    return focus(record);
}

int WindowManager::thumbnailSide(TLThumbSize size)
{
    switch (size) {
    case TLThumbSize::small: return 320;
    case TLThumbSize::medium: return 420;
    case TLThumbSize::large: return 560;
    }
    return 420;
}

QList<DesktopWindowId> WindowManager::thumbnailWindows(const WindowRecords &records)
{
    QList<DesktopWindowId> windows;
    for (const std::shared_ptr<WindowInfo> &record : records)
        if (record->windowID() != 0 && !record->isMinimized() && !windows.contains(record->windowID()))
            windows.append(record->windowID());
    return windows;
}

QHash<DesktopWindowId, QImage> WindowManager::captureThumbnails(const QList<DesktopWindowId> &windows, int maxSide)
{
    QHash<DesktopWindowId, QImage> images;
    for (DesktopWindowId window : windows)
        if (!images.contains(window))
            if (std::optional<QImage> image = windowCapture().capture(window, maxSide); image && !image->isNull())
                images.insert(window, *image);
    return images;
}

} // namespace qb
