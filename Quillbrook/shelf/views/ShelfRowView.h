#pragma once

#include "ShelfItem.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace qb {

class DropShelfController;
class FileDragView;
class ShelfModel;

// One row of a shelf's list: selection circle, thumbnail, name and size line, and a remove button
// while the pointer is over it. Clicks select (Shift extends), a double click opens, a drag takes
// the row, or the whole selection when the row is in it, out of the shelf.
class ShelfRowView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    ShelfRowView(const ShelfItem &item, ShelfModel &model, DropShelfController &controller, QWidget *parent = nullptr);

    const ShelfItem &item() const { return m_item; }
    bool isSelected() const;
    bool isHovering() const { return m_hovering; }
    FileDragView *dragArea() const { return m_drag; }
    QPushButton *removeButton() const { return m_remove; }
    QString sizeText() const;
    QSize sizeHint() const override { return {300, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool hovering);

    ShelfItem m_item;
    ShelfModel &m_model;
    DropShelfController &m_controller;
    FileDragView *m_drag;
    QPushButton *m_remove;
    bool m_hovering = false;
};

} // namespace qb
