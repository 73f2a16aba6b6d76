#pragma once

#include <QPainterPath>
#include <QWidget>

namespace qb {

class OverlayModel;

// The hover overlay's content, filling the file manager's window: the window dimmed, its edge
// drawn (the accent colour over a real folder), the tab under the pointer highlighted, and a card
// in the middle naming the folder, its path, whether a click moves the dialog there, and that
// Alt gives the file manager its ordinary click.
class OverlayView final : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayView(OverlayModel &model, QWidget *parent = nullptr);
    // What is drawn solid in a window of `size`: the edge, the highlighted tab and the card. Where
    // nothing composites, the window is cut to it, so the file manager shows undimmed between.
    QPainterPath drawnShape(QSize size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr qreal kEdge = 4; // the width of the drawn edge, with its smoothing
    OverlayModel &m_model;
};

} // namespace qb
