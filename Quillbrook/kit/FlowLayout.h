#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace qb {

// The two measurements of the wrapping layout, on children's ideal sizes. Without a proposed
// width the limit is 600. Spacing goes between neighbours and between rows.
QSizeF flowSizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF> &children, qreal spacing);
QList<QRectF> flowPlacements(const QRectF &bounds, const QList<QSizeF> &children, qreal spacing);

// Lines its children up left to right and starts a new row when the next one does not fit.
class FlowLayout final : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> idealSizes() const;
    QList<QLayoutItem *> m_items;
    qreal m_spacing;
};

} // namespace qb
