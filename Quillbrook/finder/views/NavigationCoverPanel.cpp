/*
 * Shows, fades and hides one click-through window holding a CoverView, driven by the cover model's
 * changed signal. Each signal runs follow(), which reads the model's state and brings the window
 * in line with it. The installing function at the end creates this panel and the hover overlay,
 * and gives the controller a way to find the program's own file dialogs.
 */
#include "NavigationCoverPanel.h"

#include "BrisknavState.h"
#include "CompositorWatcher.h"
#include "CoverModel.h"
#include "CoverView.h"
#include "FloatingWindow.h"
#include "OverlayWindow.h"
#include "OwnFileDialogs.h"

#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWidget>

namespace qb {

NavigationCoverPanel::NavigationCoverPanel(CoverModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    connect(&m_model, &CoverModel::changed, this, &NavigationCoverPanel::follow);
}

NavigationCoverPanel::~NavigationCoverPanel()
{
    // The window has no parent widget that would delete it. The QPointer is null if it was never
    // built, and deleting null does nothing.
    delete m_window;
}

void NavigationCoverPanel::follow()
{
    if (m_model.state() == CoverModel::State::hidden) {
        if (m_window)
            m_window->hide();
        return;
    }
    if (!m_window) {
        m_window
            = new QWidget(nullptr,
                          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                              | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
        m_window->setAttribute(Qt::WA_TranslucentBackground);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setObjectName(QStringLiteral("NavigationCoverPanel"));
        (new FloatingWindow(m_window, WindowRole::notification))->setShape(FloatingWindow::roundedRect(0, 12));
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CoverView(m_model, m_window));
    }
    // A fade still running would go on lowering the opacity of a cover that is being shown again.
    if (m_fade)
        m_fade->stop();
    if (m_model.state() == CoverModel::State::fading) {
        // Without a compositing manager a window's opacity does not show: the cover would only
        // stay over the moved dialog for the length of the fade.
        if (!compositorWatcher().isCompositing()) {
            m_window->hide();
            return;
        }
        // No start value is set, so the fade begins at the window's current opacity.
        m_fade = new QPropertyAnimation(m_window, "windowOpacity", m_window);
        m_fade->setDuration(int(CoverModel::kFade / 1ms));
        m_fade->setEndValue(0.0);
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // A finished fade leaves the opacity at 0, so it is restored before the window is shown.
    m_window->setWindowOpacity(1.0);
    m_window->setGeometry(m_model.frame());
    m_window->show();
    m_window->raise();
}

void installDialogNavigationViews(BrisknavState &state)
{
    // Being static, the panel is built on the first call only.
    static auto *cover = new NavigationCoverPanel(state.navigator().cover()); // lives as long as the program
    Q_UNUSED(cover);
    static auto *overlay = new OverlayWindow(state.hover().model());
    Q_UNUSED(overlay);
    state.setOwnPanelSource(&visibleOwnFileDialog);
}

} // namespace qb

#include "moc_NavigationCoverPanel.cpp"
