#pragma once

#include "AtspiElements.h"
#include "ContentViewFileManager.h"
#include "DesktopSession.h"
#include "FileManagerRouter.h"
#include "NautilusFileManager.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "ThunarFileManager.h"

#include <QDir>
#include <memory>

namespace qb::test {

// The desktop of the dialog-navigation tests: a headless session, the X11 desktop, the
// accessibility tree, the file managers as the program has them, and the session's permissions,
// handed to the program's services. A test class derives from it next to QObject; its
// initTestCase starts the session, lays out its folders, then installs the desktop, and its
// cleanupTestCase uninstalls it.
class FinderDesktopFixture
{
protected:
    // Which file-manager bridge the program's services get.
    enum class Bridge { none, thunar, router };

    bool startSession();
    bool installDesktop(Bridge bridge);
    void uninstallDesktop();

    QString home(const QString &relative) const { return QDir(m_session->home()).filePath(relative); }

    std::unique_ptr<DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<AtspiElements> m_elements;
    std::unique_ptr<ThunarFileManager> m_thunar;
    std::unique_ptr<ContentViewFileManager> m_nemo;
    std::unique_ptr<ContentViewFileManager> m_caja;
    std::unique_ptr<NautilusFileManager> m_nautilus;
    std::unique_ptr<FileManagerRouter> m_fileManagers; // as the program has them
    std::unique_ptr<SessionPermissions> m_permissions;
};

} // namespace qb::test
