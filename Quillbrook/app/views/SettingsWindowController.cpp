/*
 * Runs the life cycle of a single settings window: show() creates it on demand or brings the
 * existing one forward, and closing it queues its deletion, so the next show() starts afresh. The
 * QPointer to the window is the state all of this turns on, null meaning that no window exists.
 */
#include "SettingsWindowController.h"

#include "AppIcon.h"
#include "BundleInfo.h"
#include "FloatingWindow.h"
#include "Loc.h"
#include "MemoryRelief.h"
#include "Permissions.h"
#include "SettingsRootView.h"
#include "SettingsRouter.h"
#include "WorkAreaPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace qb {

SettingsWindowController &SettingsWindowController::shared()
{
    // Held by a pointer that is not deleted, so the destructor does not run for this instance at
    // program exit.
    static SettingsWindowController *instance = new SettingsWindowController;
    return *instance;
}

SettingsWindowController::SettingsWindowController(QObject *parent)
    : QObject(parent)
{ }

SettingsWindowController::~SettingsWindowController()
{
    // The window has no parent, so its controller has to delete it.
    delete m_window;
}

SettingsRootView *SettingsWindowController::rootView() const
{
    return m_window ? m_window->findChild<SettingsRootView *>() : nullptr;
}

void SettingsWindowController::show(std::optional<SettingsPane> pane)
{
    // The pane is set before the window is made, so a new window is built on it directly, while an
    // open one follows the router's signal. Without a pane the router keeps its current one.
    if (pane)
        SettingsRouter::shared().setPane(*pane);
    if (!m_window)
        m_window = makeWindow();
    // Opened from a panel (the search panel's folder button), it comes up above it.
    FloatingWindow::stepBackWhileOpen(m_window);
    m_window->show();
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
    Permissions::shared().refresh();
}

QWidget *SettingsWindowController::makeWindow()
{
    auto *window = new QWidget(nullptr,
                               Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("SettingsWindow"));
    const auto setTitle = [window] {
        window->setWindowTitle(localizedFormat(QStringLiteral("Cài đặt %@"), {appDisplayName()}));
    };
    setTitle();
    // The window is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(&Loc::shared(), &Loc::appLanguageChanged, window, setTitle);
    window->setWindowIcon(appIcon());
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsRootView(SettingsRouter::shared(), window));
    window->setFixedSize(940, 700);
    WorkAreaPlacement::place(window, window->size());
    window->installEventFilter(this);
    return window;
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the window has handled its close event; deleting it here would
    // destroy it in the middle of delivery, so the release waits for the event loop.
    if (watched == m_window && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &SettingsWindowController::releaseWindow, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void SettingsWindowController::releaseWindow()
{
    // By the time the queued call runs, the window may be open again through show(), or already
    // gone after an earlier call; both cases leave things as they are.
    if (!m_window || m_window->isVisible())
        return;
    delete m_window;
    scheduleMemoryRelief(500ms);
    emit windowReleased();
}

} // namespace qb

#include "moc_SettingsWindowController.cpp"
