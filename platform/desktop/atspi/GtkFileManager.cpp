#include <atspi/atspi.h>

#include "GtkFileManager.h"

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "Loc.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRectF>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace qb {
namespace {

using namespace std::chrono_literals;
using namespace gtktree;

constexpr auto kTimeout = 800ms;
constexpr auto kMoveDeadline = 1500ms;
constexpr int kMaxRows = 5000;
constexpr int kMaxWindows = 40;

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

QString titleOf(const AXElementRef &element)
{
    return axString(element, ax::title).value_or(QString());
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
        element, [](const AXElementRef &e) { return !titleOf(e).isEmpty(); }, 2, 8);
    return titleOf(named);
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The frame of `frames` that is `window`: the one at its place (its frame has the window
// manager's decorations around it); of several there, the one with its title, which decides only
// among those: the window manager and the program take a new title a moment apart. Of two alike
// (both maximized on one folder), the program's active one. Where the program tells no places,
// the title alone.
AXElementRef frameOfWindow(const DesktopWindow &window, const QList<AXElementRef> &frames,
                           const AXElementRef &application)
{
    constexpr int kAtItsPlace = 64; // pixels of decorations and rounding between the two readings
    constexpr int kSamePlace = 2;
    struct Candidate {
        AXElementRef frame;
        bool elsewhere;
        bool otherTitle;
        int distance;
    };
    std::vector<Candidate> candidates;
    for (const AXElementRef &frame : frames) {
        const QRect area = frameOf(frame);
        const int distance = area.isEmpty() ? INT_MAX : (area.center() - window.frame.center()).manhattanLength();
        candidates.push_back({frame, distance > kAtItsPlace, titleOf(frame) != window.title, distance});
    }
    const auto rank = [](const Candidate &c) { return std::tie(c.elsewhere, c.otherTitle, c.distance); };
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [&](const Candidate &a, const Candidate &b) { return rank(a) < rank(b); });
    if (best == candidates.end() || (best->elsewhere && best->otherTitle))
        return nullptr;
    QList<AXElementRef> alike;
    for (const Candidate &c : candidates)
        if (c.elsewhere == best->elsewhere && c.otherTitle == best->otherTitle && c.distance - best->distance <= kSamePlace)
            alike << c.frame;
    if (alike.size() > 1)
        if (const auto active = axElement(application, ax::focusedWindow))
            for (const AXElementRef &frame : alike)
                if (axEqual(frame, *active))
                    return frame;
    return best->frame;
}

QList<int> selectedRows(AtspiTable *rows)
{
    QList<int> selected;
    AtspiCall call(kTimeout);
    GError *error = nullptr;
    GArray *indexes = atspi_table_get_selected_rows(rows, &error);
    g_clear_error(&error);
    for (guint i = 0; indexes && i < indexes->len; ++i)
        selected << g_array_index(indexes, gint, i);
    if (indexes)
        g_array_free(indexes, TRUE);
    return selected;
}

// The names of the selected rows. The table holds the lock for one request at a time: a folder
// of thousands of rows is read while other questions to the accessibility bus get their answers
// in between.
QStringList selectedRowNames(AtspiTable *rows)
{
    QStringList names;
    for (int row : selectedRows(rows))
        if (const QString name = rowName(rows, row); !name.isEmpty())
            names << name;
    return names;
}

// The selected children of a view that offers selection (an icon view).
QList<AXElementRef> selectedChildren(AtspiSelection *selection)
{
    int count = 0;
    {
        AtspiCall call(kTimeout);
        GError *error = nullptr;
        count = qMin(atspi_selection_get_n_selected_children(selection, &error), kMaxRows);
        g_clear_error(&error);
    }
    QList<AXElementRef> children;
    for (int i = 0; i < count; ++i) {
        AtspiCall call(kTimeout);
        GError *error = nullptr;
        const AtspiRef selected(atspi_selection_get_selected_child(selection, i, &error));
        g_clear_error(&error);
        if (AXElementRef child = AtspiElement::wrap(selected.get(), kTimeout))
            children << child;
    }
    return children;
}

// A GTK 3 table scrolls to a row only when the row takes its cursor, which also brings its
// window to the front; selecting the row leaves the view where it was. The view's vertical scroll
// bar is moved instead, to put the row in the middle: its range spans all rows, at one height each.
void scrollToRow(const AXElementRef &view, int row, int rowCount)
{
    const std::optional<QRectF> frame = axFrame(view);
    const std::optional<AXElementRef> parent = axElement(view, ax::parent);
    if (!frame || !parent || rowCount <= 0)
        return;
    for (const AXElementRef &child : axElements(*parent, ax::children)) {
        AtspiAccessible *bar = handleOf(child);
        if (!bar || !hasRole(child, QStringLiteral("scroll bar")))
            continue;
        AtspiCall call(kTimeout);
        AtspiStateSet *states = atspi_accessible_get_state_set(bar);
        const bool vertical = states && atspi_state_set_contains(states, ATSPI_STATE_VERTICAL);
        if (states)
            g_object_unref(states);
        AtspiValue *value = vertical ? atspi_accessible_get_value_iface(bar) : nullptr;
        if (!value)
            continue;
        GError *error = nullptr;
        const double top = atspi_value_get_minimum_value(value, &error);
        g_clear_error(&error);
        const double bottom = atspi_value_get_maximum_value(value, &error);
        g_clear_error(&error);
        const double page = frame->height();
        const double rowHeight = (bottom - top + page) / rowCount;
        atspi_value_set_current_value(value, qBound(top, top + row * rowHeight - (page - rowHeight) / 2, bottom),
                                      &error);
        g_clear_error(&error);
        g_object_unref(value);
        return;
    }
}

int rowCount(AtspiTable *rows)
{
    AtspiCall call(kTimeout);
    GError *error = nullptr;
    const int count = atspi_table_get_n_rows(rows, &error);
    g_clear_error(&error);
    return qMax(count, 0);
}

// GTK file managers sort their views by names as GLib collates file names (digits by value),
// case-insensitively with case breaking ties, folders first. Finding a row by bisection takes
// a dozen readings of names where reading every row takes thousands.
class RowFinder
{
public:
    RowFinder(AtspiTable *rows, const QString &folder)
        : m_rows(rows)
        , m_folder(folder)
        , m_count(rowCount(rows))
    { }

    int count() const { return m_count; }

    // The row named `name`; -1 when none is. A view sorted otherwise is read row by row.
    int find(const QString &name)
    {
        if (!m_folder.isEmpty() && !QFileInfo(QDir(m_folder).filePath(name)).exists()
            && !QFileInfo(QDir(m_folder).filePath(name)).isSymLink())
            return -1;
        for (const int sign : {1, -1})
            if (const int row = bisect(name, sign); row >= 0)
                return row;
        for (int row = 0; row < m_count; ++row)
            if (nameAt(row) == name)
                return row;
        return -1;
    }

private:
    struct Key {
        bool folder = false;
        QByteArray caseless;
        QByteArray cased;
    };

    static QByteArray collationKey(const QByteArray &utf8)
    {
        gchar *key = g_utf8_collate_key_for_filename(utf8.constData(), utf8.size());
        QByteArray result(key);
        g_free(key);
        return result;
    }

    Key keyOf(const QString &name) const
    {
        const QByteArray utf8 = name.toUtf8();
        gchar *folded = g_utf8_casefold(utf8.constData(), utf8.size());
        Key key{!m_folder.isEmpty() && QFileInfo(QDir(m_folder).filePath(name)).isDir(), collationKey(folded),
                collationKey(utf8)};
        g_free(folded);
        return key;
    }

    // Negative when `a` comes before `b` in a view sorted by name in the direction `sign`.
    static int compare(const Key &a, const Key &b, int sign)
    {
        if (a.folder != b.folder)
            return a.folder ? -1 : 1;
        int order = qstrcmp(a.caseless, b.caseless);
        if (order == 0)
            order = qstrcmp(a.cased, b.cased);
        return order * sign;
    }

    int bisect(const QString &name, int sign)
    {
        const Key wanted = keyOf(name);
        int low = 0;
        int high = m_count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            const QString there = nameAt(middle);
            if (there == name)
                return middle;
            if (there.isEmpty())
                return -1;
            if (compare(keyOf(there), wanted, sign) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return -1;
    }

    QString nameAt(int row)
    {
        auto known = m_names.constFind(row);
        if (known == m_names.cend())
            known = m_names.insert(row, rowName(m_rows, row));
        return *known;
    }

    AtspiTable *m_rows;
    QString m_folder;
    int m_count;
    QHash<int, QString> m_names;
};

// Selects the rows of `names`, and only those, once every one is listed.
bool selectRowsNamed(const AXElementRef &view, AtspiTable *rows, AtspiSelection *selection, const QString &folder,
                     const QStringList &names)
{
    RowFinder finder(rows, folder);
    QList<int> found;
    for (const QString &name : names) {
        const int row = finder.find(name);
        if (row < 0)
            return false;
        found << row;
    }
    bool done = true;
    {
        AtspiCall call(kTimeout);
        GError *error = nullptr;
        atspi_selection_clear_selection(selection, &error);
        g_clear_error(&error);
        for (const int row : std::as_const(found)) {
            done = atspi_table_add_row_selection(rows, row, &error) && done;
            g_clear_error(&error);
        }
    }
    scrollToRow(view, found.first(), finder.count());
    return done;
}

// Selects the children of `names` in a view that offers selection, once every one is listed.
bool selectChildrenNamed(const AXElementRef &view, AtspiSelection *selection, const QStringList &names)
{
    const QList<AXElementRef> children = axElements(view, ax::children).mid(0, kMaxRows);
    QList<int> found;
    for (const QString &name : names) {
        qsizetype index = 0;
        while (index < children.size() && titleOf(children[index]) != name)
            ++index;
        if (index == children.size())
            return false;
        found << int(index);
    }
    AtspiCall call(kTimeout);
    GError *error = nullptr;
    atspi_selection_clear_selection(selection, &error);
    g_clear_error(&error);
    bool done = true;
    for (const int index : std::as_const(found)) {
        done = atspi_selection_select_child(selection, index, &error) && done;
        g_clear_error(&error);
    }
    return done;
}

} // namespace

namespace gtktree {

bool hasRole(const AXElementRef &element, const QString &roleName)
{
    return axString(element, ax::roleName) == roleName;
}

bool isShowing(const AXElementRef &element)
{
    return axBool(element, ax::showing).value_or(false);
}

QRect frameOf(const AXElementRef &element)
{
    const std::optional<QPointF> position = axPosition(element);
    const std::optional<QSizeF> size = axSize(element);
    // A widget not drawn (a tab scrolled out of its bar) is placed at the lowest integer.
    constexpr double kNowhere = INT_MIN;
    if (!position || !size || position->x() <= kNowhere || position->y() <= kNowhere)
        return {};
    return QRectF(*position, *size).toRect();
}

bool isOtherPlace(const std::optional<QString> &text)
{
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return text && address.match(*text).hasMatch();
}

QString absoluteOrEmpty(const std::optional<QString> &text)
{
    if (!text || !text->startsWith(QLatin1Char('/')))
        return {};
    return withoutTrailingSlash(*text);
}

} // namespace gtktree

GtkFileManager::GtkFileManager(Program program, AtspiElements &elements, WindowList *windows)
    : m_program(std::move(program))
    , m_elements(elements)
    , m_windows(windows)
{ }

QString GtkFileManager::unavailableReason() const
{
    if (const QString reason = m_elements.unavailableReason(); !reason.isEmpty())
        return reason;
    const AXElementRef window = frontWindow();
    if (!window)
        return localizedFormat(QStringLiteral("Trình quản lý file (%@) không mở cửa sổ nào"), {m_program.name});
    if (folderOf(window).isEmpty())
        return showsOtherPlace(window)
            ? localizedFormat(
                  QStringLiteral("%@ đang hiện một nơi không phải thư mục trên máy này (như Thùng rác hay một vị trí mạng)."),
                  {m_program.name})
            : unreadFolderReason();
    return {};
}

QString GtkFileManager::unreadFolderReason() const
{
    return localizedFormat(
        QStringLiteral("%@ đang hiện đường dẫn dạng nút nên không đọc được thư mục: bấm Ctrl+L để hiện ô địa chỉ."),
        {m_program.name});
}

// AT-SPI knows no stacking order and names the focused window only while the program has the
// focus, so the window list says which of its frames the user had in front last.
AXElementRef GtkFileManager::frontWindow() const
{
    const AXElementRef application = m_elements.applicationNamed(m_program.application, kTimeout);
    QList<AXElementRef> frames;
    for (const AXElementRef &window : axElements(application, ax::windows))
        if (hasRole(window, QStringLiteral("frame")))
            frames << window;
    if (frames.size() <= 1)
        return frames.value(0);
    WindowList &list = m_windows ? *m_windows : windowList();
    for (const DesktopWindow &window : list.windows()) {
        if (window.program.compare(m_program.windowClass, Qt::CaseInsensitive) != 0 || window.minimized)
            continue;
        // Only the first: another window of the program is not the one in front.
        if (const AXElementRef frame = frameOfWindow(window, frames, application))
            return frame;
        break;
    }
    if (auto focused = axElement(application, ax::focusedWindow))
        return *focused;
    return frames.first();
}

QString GtkFileManager::folderOf(const AXElementRef &window) const
{
    if (const AXElementRef entry = locationEntry(window))
        return absoluteOrEmpty(axString(entry, ax::value));
    return window ? pathBarFolder(window) : QString();
}

std::optional<QString> GtkFileManager::currentFolder()
{
    const QString folder = folderOf(frontWindow());
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QStringList GtkFileManager::selection()
{
    const AXElementRef window = frontWindow();
    const QString folder = folderOf(window);
    const AXElementRef view = folder.isEmpty() ? nullptr : itemView(window);
    if (!view)
        return {};
    QStringList names;
    if (AtspiTable *rows = tableOf(view)) {
        names = selectedRowNames(rows);
        release(rows);
    } else if (AtspiSelection *selection = selectionOf(view)) {
        for (const AXElementRef &child : selectedChildren(selection))
            if (const QString name = titleOf(child); !name.isEmpty())
                names << name;
        release(selection);
    }
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : std::as_const(names))
        paths << dir.filePath(name);
    return paths;
}

bool GtkFileManager::selectItem(const QString &name)
{
    return selectItems({name});
}

bool GtkFileManager::selectItems(const QStringList &names)
{
    const AXElementRef window = frontWindow();
    const AXElementRef view = itemView(window);
    if (!view || names.isEmpty() || names.contains(QString()))
        return false;
    AtspiTable *rows = tableOf(view);
    AtspiSelection *selection = selectionOf(view);
    bool done = false;
    if (rows && selection)
        done = selectRowsNamed(view, rows, selection, folderOf(window), names);
    else if (selection)
        done = selectChildrenNamed(view, selection, names);
    release(rows);
    release(selection);
    return done;
}

bool GtkFileManager::goToFolder(const QString &folder)
{
    const QString target = withoutTrailingSlash(QDir::cleanPath(folder));
    // The window is found once: while it changes folder, its title is told apart by the window
    // manager and the program, and another window on the same folder could be taken for it.
    const AXElementRef window = frontWindow();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const AXElementRef entry = entryToType(window);
        if (!entry || !entry->setText(target + QLatin1Char('/')) || !entry->performAction(AXAction::activate))
            return false;
        const QDeadlineTimer deadline(kMoveDeadline);
        while (!deadline.hasExpired()) {
            if (folderOf(window) == target)
                return true;
            QThread::msleep(30);
        }
    }
    return false;
}

DesktopResult<QList<FileManagerWindow>> GtkFileManager::windows()
{
    if (const QString reason = m_elements.unavailableReason(); !reason.isEmpty())
        return DesktopError{reason};
    QList<FileManagerWindow> windows;
    bool unanswered = false;
    const AXElementRef application = m_elements.applicationNamed(m_program.application, kTimeout, &unanswered);
    // A file manager busy with a big folder may be the program that did not answer: its windows
    // are unknown, not gone.
    if (!application && unanswered)
        return DesktopError{localized(QStringLiteral("Trình quản lý file không trả lời kịp.")), true};
    for (const AXElementRef &element : axElements(application, ax::windows)) {
        if (!hasRole(element, QStringLiteral("frame")) || windows.size() >= kMaxWindows)
            continue;
        FileManagerWindow window;
        window.title = titleOf(element);
        window.frame = frameOf(element);
        window.folder = folderOf(element);
        window.tabs = tabsOf(element);
        window.windowClass = m_program.windowClass;
        windows << window;
    }
    return windows;
}

} // namespace qb
