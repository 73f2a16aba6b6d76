#pragma once

#include <QColor>
#include <QWidget>

namespace qb {

// Every dimension of an icon tile follows its size.
struct IconTileMetrics {
    qreal size = 0;
    qreal cornerRadius = 0;
    qreal glyphSize = 0;
    qreal shadowRadius = 0;
    qreal shadowOffset = 0;
};
IconTileMetrics iconTileMetrics(qreal size);

void paintIconTile(QPainter &painter, const QRectF &tile, const QString &symbol, const QColor &color);

// A rounded, glossy colour tile with a white symbol on it.
class IconTile final : public QWidget
{
    Q_OBJECT
public:
    IconTile(const QString &symbol, const QColor &color, qreal size, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }
    qreal tileSize() const { return m_size; }
    // Room around the tile for its shadow.
    int shadowMargin() const;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
    qreal m_size;
};

} // namespace qb
