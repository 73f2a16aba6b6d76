#pragma once

#include "Scheduler.h"
#include "SettingsPane.h"

#include <QMap>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qb {

class SettingsRouter;
class SidebarRow;

// The settings window's left column: the program's name and version, the panes in three
// sections, and a memory read-out refreshed every 3 s.
class Sidebar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr Seconds kMemoryInterval = 3s;
    explicit Sidebar(SettingsRouter &router, QWidget *parent = nullptr);

    std::optional<SettingsPane> hoveredPane() const { return m_hoveredPane; }
    // The pointer entered or left the row of `pane`. A late leave of a row the pointer already
    // left for another one changes nothing.
    void setRowHovered(SettingsPane pane, bool hovered);
    SidebarRow *row(SettingsPane pane) const { return m_rows.value(pane); }
    QList<SettingsPane> rowOrder() const;
    QStringList sectionTitles() const;
    QString memoryText() const { return m_memory; }
    QLabel *memoryLabel() const { return m_memoryLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshMemory();
    void addSection(QVBoxLayout *column, const QString &title);

    SettingsRouter &m_router;
    QMap<SettingsPane, SidebarRow *> m_rows;
    QList<QLabel *> m_sections;
    std::optional<SettingsPane> m_hoveredPane;
    QString m_memory;
    QLabel *m_memoryLabel = nullptr;
    ScheduledTask m_timer;
};

// One pane's row in the sidebar: its tile and title on a highlight that follows selection
// and hover.
class SidebarRow final : public QWidget
{
    Q_OBJECT
public:
    SidebarRow(SettingsPane pane, QWidget *parent = nullptr);
    SettingsPane pane() const { return m_pane; }
    void setSelected(bool selected);
    void setHovered(bool hovered);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QString title() const;
    // The colour of the row's selection: the system accent for General, the tint otherwise.
    QColor rowAccent() const { return paneAccent(m_pane); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SettingsPane m_pane;
    QLabel *m_title;
    bool m_selected = false;
    bool m_hovered = false;
};

} // namespace qb
