/*
 * Wraps the drop view in a frameless tool window, gives FloatingWindow the outlines to cut it to,
 * and centres it on a given screen point. install() registers a factory with the controller, which
 * can then build panels through the DonutPanelWindow interface without knowing this class. The
 * outline callback holds the model by reference, so the model has to outlive the panel.
 */
#include "DonutPanel.h"

#include "DonutController.h"
#include "DonutDropView.h"
#include "DonutGeometry.h"
#include "DonutModel.h"
#include "FloatingWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace qb {

DonutPanel::DonutPanel(DonutModel &model, DonutDropActions actions)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::NoDropShadowWindowHint)
    , m_dropView(new DonutDropView(model, std::move(actions), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Works with WindowDoesNotAcceptFocus above: this one keeps show() from activating the window,
    // the flag keeps focus from being given to it later.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(DonutGeometry::kPanelSize, DonutGeometry::kPanelSize);
    // Without a compositor the window is cut to the drawn ring: the inner ring with room for a
    // hovered segment, and the outer ring too while it shows.
    auto *floating = new FloatingWindow(this, WindowRole::notification);
    floating->setShape([&model](QSize size) {
        const qreal radius
            = (outerRingDrawn(model) ? DonutGeometry::kRingOuterRadius : DonutGeometry::kInnerOuterRadius)
            + DonutGeometry::kHoverGrowth;
        QPainterPath disc;
        disc.addEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), radius, radius);
        return disc;
    });
    // With translucency the outline is the circle touching the panel's edges, whatever the model
    // shows.
    floating->setTranslucentShape([](QSize size) {
        QPainterPath disc;
        disc.addEllipse(QRectF(QPointF(), size));
        return disc;
    });
    connect(&model, &DonutModel::changed, this, [this, floating, &model] {
        if (std::exchange(m_outerRingDrawn, outerRingDrawn(model)) != m_outerRingDrawn)
            floating->shapeChanged();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dropView);
}

bool DonutPanel::outerRingDrawn(const DonutModel &model)
{
    // A ring that is shown but has no formats leaves nothing to draw, so the window stays cut to
    // the inner ring.
    return model.ringShown() && !model.ringFormats().isEmpty();
}

void DonutPanel::showCentredAt(QPoint point)
{
    // Kept inside the work area, clear of the panels.
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    std::optional<QRect> primary;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        primary = screen->availableGeometry();
    // The origin is worked out from the fixed size, so the window can be moved before it is shown
    // and does not jump.
    move(donutPanelOrigin(point, size(), screens, primary));
    show();
    raise();
}

void DonutPanel::orderOut()
{
    hide();
}

void DonutPanel::install()
{
    DonutController::setPanelFactory([](DonutModel &model, DonutDropActions actions) {
        return std::make_unique<DonutPanel>(model, std::move(actions));
    });
}

} // namespace qb

#include "moc_DonutPanel.cpp"
