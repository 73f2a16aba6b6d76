#include "QuillbrookApp.h"

#include "AppDelegate.h"
#include "AppFeatures.h"
#include "IndexManager.h"
#include "MenuTrackingFilter.h"
#include "MenuTrackingGate.h"
#include "Permissions.h"
#include "Runtime.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QTimer>

namespace qb {

QuillbrookApp::QuillbrookApp()
    : m_features(std::make_unique<AppFeatures>())
    , m_delegate(std::make_unique<AppDelegate>(*m_features, Permissions::shared(),
                                               MenuTrackingGate::shared(), scheduler()))
    , m_menuFilter(std::make_unique<MenuTrackingFilter>(*m_delegate))
    , m_instance(std::make_unique<SingleInstance>())
{
}

QuillbrookApp::~QuillbrookApp()
{
    qApp->removeEventFilter(m_menuFilter.get());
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
    if (m_instance->handOffToRunningInstance())
        return false;
    m_instance->listen();
    connect(m_instance.get(), &SingleInstance::reopenRequested, m_delegate.get(),
            [this] { m_delegate->applicationShouldHandleReopen(); });
    qApp->installEventFilter(m_menuFilter.get());
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(),
            [this] { m_delegate->applicationWillTerminate(); });
    m_delegate->setIndexManager(&IndexManager::shared());
    QTimer::singleShot(0, m_delegate.get(), [this] { m_delegate->applicationDidFinishLaunching(); });
    return true;
}

} // namespace qb
