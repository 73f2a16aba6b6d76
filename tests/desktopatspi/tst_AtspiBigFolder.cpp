#include <atspi/atspi.h>

#include "AtspiCall.h"
#include "AtspiElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"
#include "FinderContext.h"
#include "PlatformDesktop.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// A file far down a Thunar list of thousands, revealed as the search panel reveals a result in
// the folder the file manager shows: it is selected and its row scrolled into view, past any
// number of rows read one by one.
class AtspiBigFolderTest : public QObject
{
    Q_OBJECT
    static constexpr int kFiles = 7000;
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<AtspiElements> m_elements;

    // Thunar's list of the folder: the table in its directory pane.
    AXElementRef table() const
    {
        const auto hasRole = [](const QString &role) {
            return [role](const AXElementRef &e) { return axString(e, ax::roleName) == role; };
        };
        const AXElementRef pane = axFindControl(m_elements->applicationNamed(QStringLiteral("thunar"), 2s),
                                                hasRole(QStringLiteral("directory pane")));
        return axFindControl(pane, hasRole(QStringLiteral("table")));
    }

    static int rowCount(const AXElementRef &table)
    {
        const auto *element = dynamic_cast<const AtspiElement *>(table.get());
        if (!element)
            return 0;
        AtspiCall call(2s);
        AtspiTable *rows = atspi_accessible_get_table_iface(element->handle());
        if (!rows)
            return 0;
        GError *error = nullptr;
        const int count = atspi_table_get_n_rows(rows, &error);
        g_clear_error(&error);
        g_object_unref(rows);
        return count;
    }

    // The screen frame of the one selected row's name cell; none unless one row is selected.
    static std::optional<QRectF> selectedRowFrame(const AXElementRef &table)
    {
        const auto *element = dynamic_cast<const AtspiElement *>(table.get());
        if (!element)
            return std::nullopt;
        AtspiCall call(2s);
        AtspiTable *rows = atspi_accessible_get_table_iface(element->handle());
        if (!rows)
            return std::nullopt;
        GError *error = nullptr;
        GArray *selected = atspi_table_get_selected_rows(rows, &error);
        g_clear_error(&error);
        std::optional<QRectF> frame;
        if (selected && selected->len == 1) {
            AtspiAccessible *cell = atspi_table_get_accessible_at(rows, g_array_index(selected, gint, 0), 0, &error);
            g_clear_error(&error);
            AtspiComponent *component = cell ? atspi_accessible_get_component_iface(cell) : nullptr;
            AtspiRect *rect
                = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error) : nullptr;
            g_clear_error(&error);
            if (rect)
                frame = QRectF(rect->x, rect->y, rect->width, rect->height);
            g_free(rect);
            if (component)
                g_object_unref(component);
            if (cell)
                g_object_unref(cell);
        }
        if (selected)
            g_array_free(selected, true);
        g_object_unref(rows);
        return frame;
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        QVERIFY(m_session->useThunarListView());
        m_desktop = PlatformDesktop::installX11();
        m_elements = std::make_unique<AtspiElements>();
    }
    void cleanupTestCase()
    {
        m_elements.reset();
        m_desktop.reset();
        m_session.reset();
    }

    // Names sort by their numbers, as Thunar lists them: "file 6500.txt" is row 6,500 of 7,000.
    void aFileFarDownIsSelectedAndShown()
    {
        const QString folder = QDir(m_session->home()).filePath(QStringLiteral("Bảy nghìn"));
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(test::writeFile(QDir(folder).filePath(QStringLiteral("file %1.txt").arg(i)), {}));
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {folder});
        const auto ended = qScopeGuard([&] { m_session->end(thunar); });
        ThunarFileManager fileManager(*m_elements);
        QVERIFY2(test::waitUntil([&] { return fileManager.currentFolder() == folder; }, 60s),
                 qPrintable(m_session->log(thunar)));
        AXElementRef list;
        QVERIFY(test::waitUntil([&] { return rowCount(list = table()) == kFiles; }, 120s));

        const QString file = QDir(folder).filePath(QStringLiteral("file 6500.txt"));
        FinderContext context(&fileManager);
        bool selected = false;
        context.revealFile(file, folder, [&] { selected = true; });
        QVERIFY(test::waitUntil([&] { return selected; }, 120s));
        QCOMPARE(fileManager.selection(), QStringList{file});
        const std::optional<QRectF> view = axFrame(list);
        QVERIFY(view && !view->isEmpty());
        std::optional<QRectF> row;
        QVERIFY2(test::waitUntil([&] { return (row = selectedRowFrame(list)) && view->contains(row->center()); }),
                 qPrintable(QStringLiteral("row at %1, view at %2 to %3")
                                .arg(row.value_or(QRectF()).y())
                                .arg(view->top())
                                .arg(view->bottom())));
    }
};

QTEST_GUILESS_MAIN(AtspiBigFolderTest)
#include "tst_AtspiBigFolder.moc"
