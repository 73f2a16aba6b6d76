#pragma once

#include <QWidget>

class QPainter;

namespace qb {

// Paints the translucent card of the settings panes into `rect`: a tinted fill over the
// ultra-thin material, a light top-to-bottom rim and a soft shadow below.
void paintCardBackground(QPainter &painter, const QRectF &rect, qreal radius);

// A widget whose background is a card. The card leaves `shadowMargin` around it for its shadow.
class CardBackground : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kShadowMargin = 8;
    explicit CardBackground(qreal radius, QWidget *parent = nullptr);
    qreal radius() const { return m_radius; }
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace qb
