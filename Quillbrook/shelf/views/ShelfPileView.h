#pragma once

#include <QWidget>

namespace qb {

class DropShelfController;
class FileDragView;
class ShelfModel;

// The basic mode's middle: the first three entries stacked, a count badge, a title and a hint.
// The whole area drags every entry out as a copy; a double click opens them all.
class ShelfPileView final : public QWidget
{
    Q_OBJECT
public:
    ShelfPileView(ShelfModel &model, DropShelfController &controller, QWidget *parent = nullptr);
    FileDragView *dragArea() const { return m_drag; }
    QString title() const;
    QString hint() const;
    // Where the title and the hint are drawn: each as tall as a line of its font, so no
    // descender is cut.
    QRectF titleRect() const;
    QRectF hintRect() const;
    QFont titleFont() const;
    QFont hintFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr qreal kPileHeight = 124;
    static constexpr qreal kGap = 8;
    QRectF pileRect() const;

    ShelfModel &m_model;
    DropShelfController &m_controller;
    FileDragView *m_drag;
};

} // namespace qb
