#pragma once

#include "DonutPanelWindow.h"

#include <QWidget>

namespace qb {

class DonutDropView;

// The Donut's floating window: borderless, transparent, above other windows, never taking the
// keyboard or activating the program; its content is the drop target.
class DonutPanel final : public QWidget, public DonutPanelWindow
{
    Q_OBJECT
public:
    DonutPanel(DonutModel &model, DonutDropActions actions);
    DonutDropView *dropView() const { return m_dropView; }

    void showCentredAt(QPoint point) override;
    void orderOut() override;

    // Makes the controller build its panels with this class.
    static void install();

private:
    static bool outerRingDrawn(const DonutModel &model);

    DonutDropView *m_dropView;
    bool m_outerRingDrawn = false;
};

} // namespace qb
