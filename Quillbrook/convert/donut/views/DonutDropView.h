#pragma once

#include "DonutPanelWindow.h"

#include <QPointer>
#include <QWidget>

namespace qb {

class DonutModel;
class DonutView;

// The operation answered to a drag over a target: a copy when the source allows it, else a
// link, else a copy all the same. Never a move: a source that moves deletes the original
// once the drop is done, and the conversion still needs it.
Qt::DropAction donutDropAction(Qt::DropActions allowed);

// The drop target that fills the Donut's panel: maps the pointer to a segment or a format by
// angle and radius, writes the hover into the model, and hands a drop of files to the
// controller. The ring view inside it only draws.
class DonutDropView final : public QWidget
{
    Q_OBJECT
public:
    DonutDropView(DonutModel &model, DonutDropActions actions, QWidget *parent = nullptr);
    DonutView *ringView() const { return m_ring; }
    // The pointer's offset from the centre, y growing upwards.
    QPointF offsetOf(QPointF position) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void track(QDropEvent *event);

    QPointer<DonutModel> m_model;
    DonutDropActions m_actions;
    DonutView *m_ring;
};

} // namespace qb
