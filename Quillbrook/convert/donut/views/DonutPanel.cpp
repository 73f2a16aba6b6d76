#include "DonutPanel.h"

#include "DonutController.h"
#include "DonutDropView.h"
#include "DonutGeometry.h"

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
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(DonutGeometry::kPanelSize, DonutGeometry::kPanelSize);
    // Without a compositor the transparent corners would show black: the window is a disc.
    setMask(QRegion(rect(), QRegion::Ellipse));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dropView);
}

void DonutPanel::showCentredAt(QPoint point)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    std::optional<QRect> primary;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        primary = screen->geometry();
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
