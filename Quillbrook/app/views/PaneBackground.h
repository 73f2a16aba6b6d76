#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

namespace qb {

struct PaneGlow {
    QRectF circle; // in the column's coordinates
    qreal opacity;
};
// The two glows of the detail column of size w × h.
QList<PaneGlow> paneGlows(qreal w, qreal h);

// The detail column's background: the window colour with two soft glows of the pane's accent.
class PaneBackground final : public QWidget
{
    Q_OBJECT
public:
    explicit PaneBackground(const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace qb
