/*
 * Builds the desktop a test runs on in two steps and takes it down in the reverse direction. The
 * fixture owns every object, while the program's services receive plain pointers to them, so those
 * pointers must be withdrawn before the objects go.
 */
#include "FinderDesktopFixture.h"

#include "FileDialogs.h"
#include "FileManagerBridge.h"

namespace qb::test {

bool FinderDesktopFixture::startSession()
{
    // Kept even when it isn't ready, so that the caller can still read its error().
    m_session = std::make_unique<DesktopSession>();
    return m_session->isReady();
}

bool FinderDesktopFixture::installDesktop(Bridge bridge)
{
    // A loaded machine answers slowly; the waits only run out when a move fails anyway.
    setFileDialogWaits({std::chrono::seconds(20), std::chrono::seconds(30), std::chrono::seconds(20)});
    m_desktop = PlatformDesktop::installX11();
    if (!m_desktop->isX11())
        return false;
    // Comes before the file managers and permissions, which are all built on this one tree.
    m_elements = std::make_unique<AtspiElements>();
    m_thunar = std::make_unique<ThunarFileManager>(*m_elements);
    m_nemo = std::make_unique<ContentViewFileManager>(ContentViewFileManager::nemo(), *m_elements);
    m_caja = std::make_unique<ContentViewFileManager>(ContentViewFileManager::caja(), *m_elements);
    m_nautilus = std::make_unique<NautilusFileManager>(*m_elements);
    m_fileManagers = std::make_unique<FileManagerRouter>(QList<FileManagerRouter::BackEnd>{
        {QStringLiteral("Thunar"), m_thunar.get()},
        {QStringLiteral("Nemo"), m_nemo.get()},
        {QStringLiteral("Caja"), m_caja.get()},
        {QStringLiteral("org.gnome.Nautilus"), m_nautilus.get()}});
    m_permissions = std::make_unique<SessionPermissions>(*m_elements, [] { return QStringList(); });
    setDesktopElements(m_elements.get());
    setDesktopPermissions(m_permissions.get());
    // With Bridge::none neither branch runs, and the services' bridge stays as it was.
    if (bridge == Bridge::thunar)
        setFileManagerBridge(m_thunar.get());
    else if (bridge == Bridge::router)
        setFileManagerBridge(m_fileManagers.get());
    return m_permissions->accessibilityTrusted();
}

void FinderDesktopFixture::uninstallDesktop()
{
    setFileManagerBridge(nullptr);
    setDesktopPermissions(nullptr);
    setDesktopElements(nullptr);
    // The X11 desktop goes before the session it was installed in.
    m_desktop.reset();
    m_session.reset();
}

} // namespace qb::test
