/*
 * Matches the type number that fstatfs reports for an open folder against one fixed switch, which
 * both functions share.
 */
#include "FileSystemKind.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace qb {
namespace {

// Not in every version of <linux/magic.h>.
constexpr long kConfigFs = 0x62656570;
constexpr long kFuseControl = 0x65735543;
constexpr long kMessageQueue = 0x19800202;

} // namespace

bool isPseudoFileSystemType(long type)
{
    // A type not listed here counts as an ordinary file system, so a new kernel-made one needs its
    // own case.
    switch (type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BPF_FS_MAGIC:
    case kConfigFs:
    case kFuseControl:
    case kMessageQueue:
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case DEVMEM_MAGIC: return true;
    default: return false;
    }
}

bool isPseudoFileSystem(int folderDescriptor)
{
    struct statfs info;
    // fstatfs fills info only on success, so its result must be tested before f_type is read.
    return fstatfs(folderDescriptor, &info) == 0 && isPseudoFileSystemType(long(info.f_type));
}

} // namespace qb
