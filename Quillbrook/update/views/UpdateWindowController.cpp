#include "UpdateWindowController.h"

#include "Loc.h"
#include "UpdateChecker.h"
#include "UpdateView.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace qb {

UpdateWindowController::UpdateWindowController(UpdateChecker &checker, const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_checker(checker)
    , m_icon(icon)
{ }

UpdateWindowController::~UpdateWindowController()
{
    delete m_window;
}

UpdateView *UpdateWindowController::view() const
{
    return m_window ? m_window->findChild<UpdateView *>() : nullptr;
}

void UpdateWindowController::presentWindow()
{
    if (!m_window)
        m_window = makeWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QDialog *UpdateWindowController::makeWindow()
{
    // A dialog, so Return presses the phase's default button; it is never modal.
    auto *window
        = new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("UpdateWindow"));
    window->setWindowTitle(localized(QStringLiteral("Cập nhật phần mềm")));
    window->setWindowIcon(m_icon);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new UpdateView(m_checker, m_icon, window));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->installEventFilter(this);
    // The view is made again in the new language; the phase it shows lives in the checker.
    connect(&Loc::shared(), &Loc::appLanguageChanged, window, [this, window] {
        window->setWindowTitle(localized(QStringLiteral("Cập nhật phần mềm")));
        UpdateView *old = window->findChild<UpdateView *>();
        delete window->layout()->replaceWidget(old, new UpdateView(m_checker, m_icon, window));
        delete old;
    });
    return window;
}

bool UpdateWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Escape hides a dialog without a close event: both count as the user closing it.
    const bool closing = event->type() == QEvent::Close || event->type() == QEvent::Hide;
    if (closing && watched == m_window) {
        QDialog *window = m_window;
        m_window = nullptr;
        release(window);
        m_checker.windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}

void UpdateWindowController::dismissWindow()
{
    QDialog *window = m_window;
    if (!window)
        return;
    m_window = nullptr;
    window->hide();
    release(window);
}

void UpdateWindowController::release(QDialog *window)
{
    window->removeEventFilter(this);
    // The view goes on a later turn, after the button that closed it has returned.
    window->deleteLater();
}

void installUpdateWindow(const QIcon &icon)
{
    static auto *controller = new UpdateWindowController(UpdateChecker::shared(), icon);
    UpdateChecker::shared().setWindowPresenter(controller);
}

} // namespace qb

#include "moc_UpdateWindowController.cpp"
