/*
 * Wraps a ConvertHUDView in a borderless top-level window behind the HUDPanel interface, through
 * which it is measured, placed, shown and hidden. install gives ConvertHUD a factory that builds a
 * panel from a model and the two callbacks, which pass on to the view.
 */
#include "ConvertHUDPanel.h"

#include "ConvertHUD.h"
#include "ConvertHUDView.h"
#include "FloatingWindow.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qb {

ConvertHUDPanel::ConvertHUDPanel(HUDModel &model, std::function<void()> onReveal, std::function<void()> onClose)
    : m_window(new QWidget(nullptr,
                           Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                               | Qt::NoDropShadowWindowHint))
{
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setObjectName(QStringLiteral("ConvertHUDPanel"));
    // The card sits 18 pixels inside the window; the margin holds its shadow.
    (new FloatingWindow(m_window, WindowRole::notification))->setShape(FloatingWindow::roundedRect(18, 22));
    m_window->resize(420, 100);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ConvertHUDView(model, std::move(onReveal), std::move(onClose), m_window);
    layout->addWidget(m_view);
}

ConvertHUDPanel::~ConvertHUDPanel()
{
    // The window has no Qt parent, so it must be deleted here; its layout and view go with it. The
    // QPointer reads null if the window is already gone, and the delete then does nothing.
    delete m_window;
}

QSize ConvertHUDPanel::fittingSize()
{
    // Runs pending layout work first, so the hint reflects texts and visibility changed since the
    // last layout.
    m_window->layout()->activate();
    return m_window->sizeHint();
}

void ConvertHUDPanel::showAt(const QRect &frame)
{
    m_window->setGeometry(frame);
    m_window->show();
    m_window->raise();
}

void ConvertHUDPanel::orderOut()
{
    m_window->hide();
}

bool ConvertHUDPanel::isShown() const
{
    return m_window && m_window->isVisible();
}

QRect ConvertHUDPanel::frame() const
{
    return m_window ? m_window->geometry() : QRect();
}

void ConvertHUDPanel::install()
{
    ConvertHUD::setPanelFactory([](HUDModel &model, std::function<void()> onReveal,
                                   std::function<void()> onClose) -> std::unique_ptr<HUDPanel> {
        return std::make_unique<ConvertHUDPanel>(model, std::move(onReveal), std::move(onClose));
    });
}

} // namespace qb
