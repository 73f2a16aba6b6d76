#include <atspi/atspi.h>

#include "ThunarFileManager.h"

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "Loc.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRectF>
#include <QThread>

namespace qb {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 800ms;
constexpr auto kMoveDeadline = 1500ms;
constexpr int kMaxRows = 5000;
constexpr int kMaxWindows = 40;
constexpr int kMaxTabs = 100;

bool hasRole(const AXElementRef &element, const QString &roleName)
{
    return axString(element, ax::roleName) == roleName;
}

AtspiAccessible *handleOf(const AXElementRef &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    return atspi ? atspi->handle() : nullptr;
}

// The first question for an element's interfaces goes to its program over the bus, so it is
// asked under the lock like every other request, and so is the interface let go.
AtspiTable *tableOf(const AXElementRef &element)
{
    AtspiCall call(kTimeout);
    AtspiAccessible *accessible = handleOf(element);
    return call.connected() && accessible ? atspi_accessible_get_table_iface(accessible) : nullptr;
}

AtspiSelection *selectionOf(const AXElementRef &element)
{
    AtspiCall call(kTimeout);
    AtspiAccessible *accessible = handleOf(element);
    return call.connected() && accessible ? atspi_accessible_get_selection_iface(accessible) : nullptr;
}

void release(gpointer object)
{
    if (!object)
        return;
    AtspiCall call(kTimeout);
    g_object_unref(object);
}

// The file name in one row: the text cell inside the row's first (name) column.
QString rowName(AtspiTable *table, int row)
{
    AXElementRef element;
    {
        AtspiCall call(kTimeout);
        GError *error = nullptr;
        const AtspiRef cell(atspi_table_get_accessible_at(table, row, 0, &error));
        g_clear_error(&error);
        element = AtspiElement::wrap(cell.get(), kTimeout);
    }
    if (!element)
        return {};
    const AXElementRef named = axFind(
        element, [](const AXElementRef &e) { return !axString(e, ax::title).value_or(QString()).isEmpty(); }, 2, 8);
    return axString(named, ax::title).value_or(QString());
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QRect frameOf(const AXElementRef &element)
{
    const std::optional<QPointF> position = axPosition(element);
    const std::optional<QSizeF> size = axSize(element);
    if (!position || !size)
        return {};
    return QRectF(*position, *size).toRect();
}

// Only an absolute path names a folder; anything else the tree says is not one.
QString absoluteOrEmpty(const std::optional<QString> &text)
{
    if (!text || !text->startsWith(QLatin1Char('/')))
        return {};
    return withoutTrailingSlash(*text);
}

QList<FileManagerTab> tabsOf(const AXElementRef &window)
{
    const AXElementRef bar = axFind(
        window, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("page tab list")); }, 10, 300);
    QList<FileManagerTab> tabs;
    for (const AXElementRef &page : axElements(bar, ax::children)) {
        if (!hasRole(page, QStringLiteral("page tab")) || tabs.size() >= kMaxTabs)
            continue;
        FileManagerTab tab;
        tab.title = axString(page, ax::title).value_or(QString());
        tab.frame = frameOf(page);
        tab.selected = axBool(page, ax::selected).value_or(false);
        const AXElementRef described = axFind(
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

// The frame of `frames` that is `window`: the same title and lying inside the window's frame
// (which has the window manager's decorations around it); else the same title; else the one
// lying inside it.
AXElementRef frameOfWindow(const DesktopWindow &window, const QList<AXElementRef> &frames)
{
    AXElementRef titled, placed;
    for (const AXElementRef &frame : frames) {
        const bool sameTitle = axString(frame, ax::title).value_or(QString()) == window.title;
        const QRect area = frameOf(frame);
        const bool inside = !area.isEmpty() && window.frame.contains(area.center());
        if (sameTitle && inside)
            return frame;
        if (sameTitle && !titled)
            titled = frame;
        if (inside && !placed)
            placed = frame;
    }
    return titled ? titled : placed;
}

} // namespace

ThunarFileManager::ThunarFileManager(AtspiElements &elements, WindowList *windows)
    : m_elements(elements)
    , m_windows(windows)
{ }

QString ThunarFileManager::unavailableReason() const
{
    if (const QString reason = m_elements.unavailableReason(); !reason.isEmpty())
        return reason;
    if (!frontWindow())
        return localized(QStringLiteral("Trình quản lý tệp (Thunar) không mở cửa sổ nào"));
    return {};
}

// AT-SPI knows no stacking order and names the focused window only while Thunar has the focus,
// so the window list says which of Thunar's frames the user had in front last.
AXElementRef ThunarFileManager::frontWindow() const
{
    const AXElementRef application = m_elements.applicationNamed(QStringLiteral("thunar"), kTimeout);
    QList<AXElementRef> frames;
    for (const AXElementRef &window : axElements(application, ax::windows))
        if (hasRole(window, QStringLiteral("frame")))
            frames << window;
    if (frames.size() <= 1)
        return frames.value(0);
    WindowList &list = m_windows ? *m_windows : windowList();
    for (const DesktopWindow &window : list.windows()) {
        if (window.program != QLatin1String("Thunar") || window.minimized)
            continue;
        // Only the first: another window of Thunar is not the one in front.
        if (const AXElementRef frame = frameOfWindow(window, frames))
            return frame;
        break;
    }
    if (auto focused = axElement(application, ax::focusedWindow))
        return *focused;
    return frames.first();
}

AXElementRef ThunarFileManager::locationEntry(const AXElementRef &window) const
{
    return axFind(window, [](const AXElementRef &e) {
        return hasRole(e, QStringLiteral("text")) && axBool(e, ax::showing).value_or(false)
            && axString(e, ax::value).value_or(QString()).startsWith(QLatin1Char('/'));
    });
}

AXElementRef ThunarFileManager::itemTable(const AXElementRef &window) const
{
    const AXElementRef pane = axFind(window, [](const AXElementRef &e) {
        return hasRole(e, QStringLiteral("directory pane")) && axBool(e, ax::showing).value_or(false);
    });
    return axFind(
        pane, [](const AXElementRef &e) { return hasRole(e, QStringLiteral("table")); }, 3, 40);
}

std::optional<QString> ThunarFileManager::currentFolder()
{
    const std::optional<QString> text = axString(locationEntry(frontWindow()), ax::value);
    if (!text || text->isEmpty())
        return std::nullopt;
    return withoutTrailingSlash(*text);
}

// The table holds the lock for one request at a time: a folder of thousands of rows is read
// while other questions to the accessibility bus get their answers in between.
QStringList ThunarFileManager::selection()
{
    const AXElementRef window = frontWindow();
    const std::optional<QString> folder = axString(locationEntry(window), ax::value);
    const AXElementRef table = itemTable(window);
    AtspiTable *rows = table && folder ? tableOf(table) : nullptr;
    if (!rows)
        return {};
    QList<int> selected;
    {
        AtspiCall call(kTimeout);
        GError *error = nullptr;
        GArray *indexes = atspi_table_get_selected_rows(rows, &error);
        g_clear_error(&error);
        for (guint i = 0; indexes && i < indexes->len; ++i)
            selected << g_array_index(indexes, gint, i);
        if (indexes)
            g_array_free(indexes, TRUE);
    }
    QStringList paths;
    const QDir dir(withoutTrailingSlash(*folder));
    for (int row : std::as_const(selected))
        if (const QString name = rowName(rows, row); !name.isEmpty())
            paths << dir.filePath(name);
    release(rows);
    return paths;
}

bool ThunarFileManager::selectItem(const QString &name)
{
    const AXElementRef table = itemTable(frontWindow());
    if (!table || name.isEmpty())
        return false;
    AtspiTable *rows = tableOf(table);
    AtspiSelection *selection = selectionOf(table);
    bool done = false;
    if (rows && selection) {
        int count = 0;
        {
            AtspiCall call(kTimeout);
            GError *error = nullptr;
            count = qMin(atspi_table_get_n_rows(rows, &error), kMaxRows);
            g_clear_error(&error);
        }
        for (int row = 0; row < count && !done; ++row) {
            if (rowName(rows, row) != name)
                continue;
            AtspiCall call(kTimeout);
            GError *error = nullptr;
            atspi_selection_clear_selection(selection, &error);
            g_clear_error(&error);
            done = atspi_table_add_row_selection(rows, row, &error);
            g_clear_error(&error);
        }
    }
    release(rows);
    release(selection);
    return done;
}

bool ThunarFileManager::goToFolder(const QString &folder)
{
    const QString target = withoutTrailingSlash(QDir::cleanPath(folder));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const AXElementRef entry = locationEntry(frontWindow());
        if (!entry || !entry->setText(target + QLatin1Char('/')) || !entry->performAction(AXAction::activate))
            return false;
        const QDeadlineTimer deadline(kMoveDeadline);
        while (!deadline.hasExpired()) {
            if (currentFolder() == target)
                return true;
            QThread::msleep(30);
        }
    }
    return false;
}

DesktopResult<QList<FileManagerWindow>> ThunarFileManager::windows()
{
    if (const QString reason = m_elements.unavailableReason(); !reason.isEmpty())
        return DesktopError{reason};
    QList<FileManagerWindow> windows;
    const AXElementRef application = m_elements.applicationNamed(QStringLiteral("thunar"), kTimeout);
    for (const AXElementRef &element : axElements(application, ax::windows)) {
        if (!hasRole(element, QStringLiteral("frame")) || windows.size() >= kMaxWindows)
            continue;
        FileManagerWindow window;
        window.title = axString(element, ax::title).value_or(QString());
        window.frame = frameOf(element);
        window.folder = absoluteOrEmpty(axString(locationEntry(element), ax::value));
        window.tabs = tabsOf(element);
        windows << window;
    }
    return windows;
}

} // namespace qb
