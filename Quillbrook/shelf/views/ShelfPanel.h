#pragma once

#include "ShelfWindow.h"

#include <QPointer>
#include <QWidget>

namespace qb {

class DropShelfController;
class DropShelfView;
class ShelfModel;

// The floating, frameless window of one shelf: above other windows, on every workspace, shown
// without taking the focus, moved by dragging its empty parts.
class ShelfPanel final : public QWidget
{
    Q_OBJECT
public:
    ShelfPanel(ShelfModel &model, DropShelfController &controller, const QRect &frame);
    DropShelfView *view() const { return m_view; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    DropShelfView *m_view;
    QPoint m_pressOffset;
};

// The controller's handle on a panel; the panel goes when the shelf closes.
class ShelfPanelWindow final : public ShelfWindow
{
public:
    explicit ShelfPanelWindow(ShelfPanel *panel);
    ~ShelfPanelWindow() override;
    ShelfPanel *panel() const { return m_panel; }
    QRect frame() const override;
    void setFrame(const QRect &frame, bool animate) override;
    void setMinimumSize(const QSize &size) override;
    void showWithoutActivating() override;
    void close() override;

private:
    QPointer<ShelfPanel> m_panel;
};

// Shelves open in panels, copy and move ask for a folder with the file dialog, and the Drop
// Shelf pane joins the settings window.
void installShelfViews(DropShelfController &controller);

} // namespace qb
