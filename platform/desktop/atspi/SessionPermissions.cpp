/*
 * Answers what the session grants from its state at the time of the call: the accessibility bus,
 * the kind of session, and trial openings of the indexed folders. A request can only switch the
 * bus on, and `note` later uses the remembered result to word its hint. The signature joins the
 * switch's state with the ids of file manager windows, which are kept between calls under the
 * window list's change count.
 */
#include "SessionPermissions.h"

#include "AtspiElements.h"
#include "FileManagerPrograms.h"
#include "Loc.h"
#include "SessionKind.h"
#include "WindowList.h"

#include <QDir>

#include <dirent.h>

namespace qb {
namespace {

const QString kAccessibility = QStringLiteral("accessibility");
const QString kScreen = QStringLiteral("screenRecording");
const QString kFullDisk = QStringLiteral("fullDiskAccess");

// Opening a directory needs read permission on it, so the attempt itself is the test. A folder
// that is missing, or a path that is a plain file, fails the same way and counts as unreadable.
bool canList(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

} // namespace

SessionPermissions::SessionPermissions(AtspiElements &elements, std::function<QStringList()> indexedFolders)
    : m_elements(elements)
    , m_indexedFolders(std::move(indexedFolders))
{
    // The bus is both sender and context, so the connection ends with this object's own member.
    QObject::connect(&m_bus, &AccessibilityBus::enabledChanged, &m_bus, [this] { announceChange(); });
}

bool SessionPermissions::accessibilityTrusted() const
{
    return m_bus.isEnabled();
}

bool SessionPermissions::screenCaptureAllowed() const
{
    return canCaptureWindows(sessionKind());
}

QStringList SessionPermissions::unreadable(const QStringList &folders)
{
    QStringList missing;
    for (const QString &folder : folders)
        if (!canList(folder))
            missing << folder;
    return missing;
}

bool SessionPermissions::fullDiskAccess() const
{
    // With no callback, or no indexed folders, nothing can be missing and the answer is true.
    return unreadable(m_indexedFolders ? m_indexedFolders() : QStringList()).isEmpty();
}

DesktopAutomationAnswer SessionPermissions::fileManagerAutomation(bool)
{
    // Nothing to ask: the file manager can be followed when its tree can be read.
    if (!m_elements.unavailableReason().isEmpty())
        return DesktopAutomationAnswer::denied;
    // The file managers' applications in the tree are named as their window classes, in lower case.
    for (const FileManagerProgram &program : knownFileManagers())
        if (program.readable
            && m_elements.applicationNamed(program.windowClass.toLower(), std::chrono::milliseconds(500)))
            return DesktopAutomationAnswer::granted;
    return DesktopAutomationAnswer::targetNotRunning;
}

QString SessionPermissions::automationSignature() const
{
    WindowList &list = windowList();
    if (!list.availability().available)
        return {};
    // The list is read again only after the desktop announced a change of it.
    const std::optional<quint64> changes = list.changeCount();
    // Without a change count the ids are read at each call. With one, a stored 7 met by 7 keeps
    // them, and 8 reads them again. The count is taken before the windows, so a change in between
    // causes another reading, not a stale list.
    if (!changes || changes != m_windowChanges) {
        m_windowChanges = changes;
        m_fileManagerWindows.clear();
        for (const DesktopWindow &window : list.windows())
            if (isReadableFileManager(window.program))
                m_fileManagerWindows << QString::number(window.id);
    }
    // With the bus on and windows 12 and 15 this gives "on 12 15"; with no such window, just "on
    // ".
    return (accessibilityTrusted() ? QStringLiteral("on ") : QStringLiteral("off ")) + m_fileManagerWindows.join(QLatin1Char(' '));
}

bool SessionPermissions::openPrivacySettings(const QString &)
{
    return false; // Linux desktops have no privacy settings for these
}

bool SessionPermissions::hasPrivacySettings(const QString &) const
{
    return false;
}

bool SessionPermissions::canRequest(const QString &area) const
{
    return area == kAccessibility && m_bus.isReachable() && !m_bus.isEnabled();
}

bool SessionPermissions::request(const QString &area)
{
    if (!canRequest(area))
        return false;
    // A failed attempt also clears the mark of an earlier success.
    m_switchedOnHere = m_bus.setEnabled(true);
    return m_switchedOnHere;
}

QString SessionPermissions::note(const QString &area) const
{
    if (area == kAccessibility) {
        if (!m_bus.isReachable())
            return localized(QStringLiteral("Phiên này không có bus trợ năng (AT-SPI)"));
        // Both tests are needed: the mark stays set when the bus is switched off elsewhere, and
        // the hint must then go.
        if (m_switchedOnHere && m_bus.isEnabled())
            return localized(QStringLiteral("Đã bật – chương trình đang mở có thể cần mở lại"));
        return {};
    }
    if (area == kScreen)
        return screenCaptureNote(sessionKind());
    if (area == kFullDisk) {
        const QStringList missing = unreadable(m_indexedFolders ? m_indexedFolders() : QStringList());
        if (!missing.isEmpty())
            return localizedFormat(QStringLiteral("Không đọc được %@"), {missing.join(QStringLiteral(", "))});
    }
    return {};
}

} // namespace qb
