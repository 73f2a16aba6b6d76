/*
 * Builds the program's parts and brings them up in order. start() first tries to hand over to a
 * running instance and stops there if that one takes the start or is on another display. Otherwise
 * it opens its own socket, clears leftovers, connects quit and reopen requests, and queues the
 * launch for the event loop. The QApplication must exist before this object and outlive it.
 */
#include "QuillbrookApp.h"

#include "AppDelegate.h"
#include "AppFeatures.h"
#include "AppShortcuts.h"
#include "IndexManager.h"
#include "MenuTrackingFilter.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "PrivateTemp.h"
#include "QtOwnTexts.h"
#include "QuitSignals.h"
#include "Runtime.h"
#include "SingleInstance.h"
#include "ToolTags.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace qb {

// Members are built in the order the header declares them: the delegate takes a reference to the
// features and the menu filter one to the delegate, so each must come after what it uses.
// Destruction runs the other way.
QuillbrookApp::QuillbrookApp()
    : m_qtTexts(std::make_unique<QtOwnTexts>())
    , m_features(std::make_unique<AppFeatures>())
    , m_delegate(
          std::make_unique<AppDelegate>(*m_features, Permissions::shared(), MenuTrackingGate::shared(), scheduler()))
    , m_menuFilter(std::make_unique<MenuTrackingFilter>(*m_delegate))
    , m_instance(std::make_unique<SingleInstance>(SingleInstance::currentDisplay()))
    , m_quitSignals(std::make_unique<QuitSignals>())
{ }

QuillbrookApp::~QuillbrookApp()
{
    // The filters come off the application before the objects they call into are destroyed.
    qApp->removeEventFilter(m_menuFilter.get());
    // Set only by a start() that got past the hand-off.
    if (m_shortcuts)
        qApp->removeEventFilter(m_shortcuts.get());
}

void QuillbrookApp::configureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quillbrook"));
    QApplication::setOrganizationName(QStringLiteral("Quillbrook"));
    QApplication::setDesktopFileName(QStringLiteral("quillbrook"));
    // A tray program: closing its last window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
}

bool QuillbrookApp::start()
{
    const SingleInstance::HandOff handOff = m_instance->handOffToRunningInstance();
    if (handOff.outcome == SingleInstance::HandOff::Outcome::otherDisplay) {
        std::fprintf(stderr, "Quillbrook already runs for this user on display %s; quit it there to use it on %s.\n",
                     qPrintable(handOff.runningDisplay.isEmpty() ? QStringLiteral("(none)") : handOff.runningDisplay),
                     qPrintable(SingleInstance::currentDisplay()));
        return false;
    }
    if (handOff.outcome == SingleInstance::HandOff::Outcome::reopened) {
        std::fprintf(stderr, "Quillbrook already runs; its settings window was brought forward.\n");
        return false;
    }
    // Only after the hand-off found nobody: listen() replaces the socket file, which would cut a
    // running instance off from later starts.
    m_instance->listen();
    // This is the one running program of the user now: job files of a run that crashed go.
    removeAbandonedJobs();
    ToolTags::killAbandoned(); // and the helpers of its tools, which its death did not end
    // Logout, kill and Ctrl+C quit through the event loop, so the quit sequence runs.
    m_quitSignals->install();
    connect(m_quitSignals.get(), &QuitSignals::quitRequested, qApp, &QCoreApplication::quit);
    // With the delegate as context, the connection ends when it is destroyed.
    connect(m_instance.get(), &SingleInstance::reopenRequested, m_delegate.get(),
            [this] { m_delegate->applicationShouldHandleReopen(); });
    qApp->installEventFilter(m_menuFilter.get());
    m_shortcuts = std::make_unique<AppShortcuts>(
        AppShortcuts::Actions{[] { QCoreApplication::quit(); }, [this] { m_delegate->applicationShouldHandleReopen(); },
                              [] {
                                  // Null while none of the program's windows is active; the key
                                  // then does nothing.
                                  if (QWidget *front = QApplication::activeWindow())
                                      front->close();
                              }});
    // Qt runs the filter installed last first, so this one sees a key before the menu filter does.
    qApp->installEventFilter(m_shortcuts.get());
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(), [this] { m_delegate->applicationWillTerminate(); });
    m_delegate->setIndexManager(&IndexManager::shared());
    // Runs once the event loop turns, after start() has returned; the index manager is set by
    // then.
    QTimer::singleShot(0, m_delegate.get(), [this] {
        m_delegate->applicationDidFinishLaunching();
        offerWindowWithoutTray();
    });
    return true;
}

// Without a tray host the program would run with nothing to see or click.
void QuillbrookApp::offerWindowWithoutTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    std::fprintf(stderr,
                 "Quillbrook: this desktop shows no tray icons (no system tray host is running), so the "
                 "settings window opens instead; start Quillbrook again to bring it back.\n");
    m_delegate->applicationShouldHandleReopen();
}

} // namespace qb

#include "moc_QuillbrookApp.cpp"
