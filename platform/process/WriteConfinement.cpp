/*
 * Builds a Landlock rule set in the constructor and puts it on the calling process in
 * applyWriteConfinement. The kernel's version decides which rights are handled; each folder then
 * gets all of them back for what lies below it. Setup is all or nothing: one failed rule closes
 * the set and leaves descriptor -1 with an errno.
 */
#include "WriteConfinement.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb {
namespace {

// Rights newer than the installed kernel headers.
constexpr quint64 truncateRight = 1ULL << 14;

int landlockAbi()
{
#ifdef SYS_landlock_create_ruleset
    // With this flag the call makes no rule set but returns the supported version; a negative
    // answer means Landlock is absent or disabled.
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : int(abi);
#else
    return 0;
#endif
}

// Every right that changes the file system, as far as this kernel knows them.
quint64 writeRights(int abi)
{
    quint64 rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE
        | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG
        | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK
        | LANDLOCK_ACCESS_FS_MAKE_SYM;
    // The kernel refuses a rule set naming rights it doesn't know, so newer ones are added by
    // version.
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER; // renames and links between folders
    if (abi >= 3)
        rights |= truncateRight;
    return rights;
}

bool allowBelow(int ruleset, const QByteArray &path, quint64 rights)
{
    const int fd = open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    const long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    // close() may overwrite errno, which the constructor still has to report.
    const int saved = errno;
    close(fd);
    errno = saved;
    return added == 0;
}

} // namespace

WriteConfinement::WriteConfinement(const QStringList &writableFolders)
{
    if (writableFolders.isEmpty())
        return;
    const int abi = landlockAbi();
    if (abi <= 0) {
        m_error = ENOSYS;
        return;
    }
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = writeRights(abi);
    m_ruleset = int(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (m_ruleset < 0) {
        m_error = errno;
        return;
    }
    // A forked child still has the descriptor to apply, but the program it executes doesn't
    // inherit it.
    fcntl(m_ruleset, F_SETFD, FD_CLOEXEC);
    bool ok = true;
    for (const QString &folder : writableFolders)
        ok = ok && allowBelow(m_ruleset, QFile::encodeName(folder), writeRights(abi));
    // The null device is written by many tools; only writing and truncating apply to a file.
    const quint64 fileRights = writeRights(abi) & (LANDLOCK_ACCESS_FS_WRITE_FILE | truncateRight);
    // Below version 3 the mask leaves only the write right.
    ok = ok && allowBelow(m_ruleset, "/dev/null", fileRights);
    if (!ok) {
        m_error = errno;
        close(m_ruleset);
        m_ruleset = -1;
    }
}

WriteConfinement::~WriteConfinement()
{
    if (m_ruleset >= 0)
        close(m_ruleset);
}

bool WriteConfinement::isAvailable()
{
    return landlockAbi() > 0;
}

int applyWriteConfinement(int ruleset)
{
    if (ruleset < 0)
        return 0;
    // Must come first: without this flag or CAP_SYS_ADMIN the kernel refuses the restriction with
    // EPERM. Neither step can be undone.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
        return errno;
    return 0;
}

} // namespace qb
