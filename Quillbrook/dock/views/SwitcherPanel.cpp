/*
 * Owns the switcher's window and makes it on demand: show() builds the view if there is none,
 * places it by its size hint and raises it. orderOut() keeps the hidden view for the next show,
 * while hide() destroys it.
 */
#include "SwitcherPanel.h"

#include "Loc.h"
#include "SwitcherContentView.h"
#include "SwitcherLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace qb {

SwitcherPanel::SwitcherPanel(SwitcherState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    // The panel is made again in the new language: at once when it shows, else at its next show.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, [this] {
        // Read before the reset, since without a view isVisible() is false.
        const bool shown = isVisible();
        m_view.reset();
        if (shown)
            show();
    });
}

SwitcherPanel::~SwitcherPanel() = default;

void SwitcherPanel::show()
{
    if (!m_view)
        m_view = std::make_unique<SwitcherContentView>(m_state, kCornerRadius);
    // Null when the pointer lies on no screen; the primary one stands in then.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    m_view->setGeometry(SwitcherLayout::panelFrame(m_view->sizeHint(), area));
    m_view->show();
    m_view->raise();
}

void SwitcherPanel::orderOut()
{
    if (m_view)
        m_view->hide();
}

void SwitcherPanel::hide()
{
    m_view.reset();
}

bool SwitcherPanel::isVisible() const
{
    return m_view && m_view->isVisible();
}

} // namespace qb

#include "moc_SwitcherPanel.cpp"
