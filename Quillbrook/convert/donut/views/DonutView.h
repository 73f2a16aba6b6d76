#pragma once

#include <QPointer>
#include <QWidget>

namespace qb {

class DonutModel;
struct ConvertPreset;

// Draws the Donut from its model: the inner ring of conversion segments, the outer ring of
// archive formats while it is open, and the centre with the dragged files and the mode. Takes no
// pointer events and no drops; the drop view around it tracks the drag.
class DonutView final : public QWidget
{
    Q_OBJECT
public:
    explicit DonutView(DonutModel &model, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // The centre's lines, top to bottom, as shown now.
    QStringList centreLines() const;
    QString modePillText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPresetSegments(QPainter &painter, QPointF centre);
    void paintFormatSegments(QPainter &painter, QPointF centre);
    void paintCentre(QPainter &painter, QPointF centre);
    QColor actionColor() const;

    QPointer<DonutModel> m_model;
};

} // namespace qb
