/*
 * Reads Thunar's list view over AT-SPI. thunarList() finds the table element, which the other two
 * functions take and query through a TableHandle. Errors are cleared, not reported, and the
 * objects the C library hands over are released here.
 */
#include "ThunarList.h"

#include <atspi/atspi.h>

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiElements.h"

using namespace std::chrono_literals;

namespace qb::test {
namespace {

// The table interface of an AT-SPI element, released with the object.
struct TableHandle {
    explicit TableHandle(const AXElementRef &element)
    {
        // A null element, or one that is not an AtspiElement, fails the cast and leaves table
        // null, so callers test it before any query.
        if (const auto *atspi = dynamic_cast<const AtspiElement *>(element.get()))
            table = atspi_accessible_get_table_iface(atspi->handle());
    }
    ~TableHandle()
    {
        if (table)
            g_object_unref(table);
    }
    Q_DISABLE_COPY_MOVE(TableHandle)
    AtspiTable *table = nullptr;
};

std::optional<QRectF> cellFrame(AtspiTable *table, int row)
{
    GError *error = nullptr;
    // Each step runs only if the one before gave an object; a failure anywhere falls through to
    // the releases and returns no frame.
    AtspiAccessible *cell = atspi_table_get_accessible_at(table, row, 0, &error);
    // Also sets error back to null, which GLib requires before it is passed to the next call.
    g_clear_error(&error);
    AtspiComponent *component = cell ? atspi_accessible_get_component_iface(cell) : nullptr;
    AtspiRect *rect = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error) : nullptr;
    g_clear_error(&error);
    std::optional<QRectF> frame;
    // The numbers are copied, so the frame stays valid once rect is freed.
    if (rect)
        frame = QRectF(rect->x, rect->y, rect->width, rect->height);
    // g_free() accepts null; g_object_unref() does not, hence the checks below.
    g_free(rect);
    if (component)
        g_object_unref(component);
    if (cell)
        g_object_unref(cell);
    return frame;
}

} // namespace

AXElementRef thunarList(AtspiElements &elements)
{
    const auto hasRole = [](const QString &role) {
        return [role](const AXElementRef &e) { return axString(e, ax::roleName) == role; };
    };
    // The search goes through the directory pane first, so a table elsewhere in Thunar's window is
    // not taken for the list.
    const AXElementRef pane = axFindControl(elements.applicationNamed(QStringLiteral("thunar"), 2s),
                                            hasRole(QStringLiteral("directory pane")));
    return axFindControl(pane, hasRole(QStringLiteral("table")));
}

int tableRowCount(const AXElementRef &table)
{
    AtspiCall call(2s);
    const TableHandle rows(table);
    if (!rows.table)
        return 0;
    GError *error = nullptr;
    const int count = atspi_table_get_n_rows(rows.table, &error);
    g_clear_error(&error);
    return count;
}

std::optional<QRectF> selectedRowFrame(const AXElementRef &table)
{
    AtspiCall call(2s);
    const TableHandle rows(table);
    if (!rows.table)
        return std::nullopt;
    GError *error = nullptr;
    GArray *selected = atspi_table_get_selected_rows(rows.table, &error);
    g_clear_error(&error);
    std::optional<QRectF> frame;
    if (selected && selected->len == 1)
        frame = cellFrame(rows.table, g_array_index(selected, gint, 0));
    // true frees the row numbers along with the array.
    if (selected)
        g_array_free(selected, true);
    return frame;
}

} // namespace qb::test
