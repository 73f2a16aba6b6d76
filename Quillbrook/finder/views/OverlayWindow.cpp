/*
 * Keeps one click-through window in step with the overlay model. Each changed signal runs
 * follow(), which hides the window or builds it if needed, moves it to the model's frame and shows
 * it.
 */
#include "OverlayWindow.h"

#include "FloatingWindow.h"
#include "OverlayModel.h"
#include "OverlayView.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qb {

OverlayWindow::OverlayWindow(OverlayModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    connect(&m_model, &OverlayModel::changed, this, &OverlayWindow::follow);
}

OverlayWindow::~OverlayWindow()
{
    // The window has no parent to delete it.
    delete m_window;
}

void OverlayWindow::follow()
{
    if (!m_model.isShown()) {
        if (m_window)
            m_window->hide();
        return;
    }
    if (!m_window) {
        m_window = new QWidget(nullptr,
                               Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                   | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                                   | Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint);
        m_window->setAttribute(Qt::WA_TranslucentBackground);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_window->setObjectName(QStringLiteral("HoverOverlayWindow"));
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new OverlayView(m_model, m_window);
        layout->addWidget(view);
        auto *floating = new FloatingWindow(m_window, WindowRole::notification);
        floating->setShape([view](QSize size) { return view->drawnShape(size); });
        // Under the dimming, so the card's white text stays readable without a compositor.
        floating->setBase(QColor(100, 100, 100));
        // The outline depends on the model's tab and texts as well as the window's size, so it
        // must be renewed on model changes too.
        connect(&m_model, &OverlayModel::changed, floating, &FloatingWindow::shapeChanged);
        // Asking for winId() creates the native window at once, so the model has the id before the
        // first show.
        m_model.setOwnWindow(m_window->winId());
    }
    // The model can change without its frame changing; the window is then left where it is.
    if (m_window->geometry() != m_model.frame())
        m_window->setGeometry(m_model.frame());
    if (!m_window->isVisible()) {
        m_window->show();
        m_window->raise();
    }
}

} // namespace qb

#include "moc_OverlayWindow.cpp"
