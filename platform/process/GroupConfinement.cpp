#include "GroupConfinement.h"

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace qb {
namespace {

#if defined(__x86_64__)
#define QB_GROUP_FILTER 1
constexpr __u32 kNativeArch = AUDIT_ARCH_X86_64;
// The x32 calls share the architecture value and are told apart by this bit of the number.
constexpr __u32 kForeignCallBit = 0x40000000;
// The 32-bit calls a 64-bit process can still make, with their own numbers.
constexpr __u32 kCompatArch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
#define QB_GROUP_FILTER 1
constexpr __u32 kNativeArch = AUDIT_ARCH_AARCH64;
constexpr __u32 kForeignCallBit = 0x80000000; // no such calls: never set
constexpr __u32 kCompatArch = AUDIT_ARCH_ARM;
#endif

#ifdef QB_GROUP_FILTER
// setsid and setpgid in the 32-bit tables of both architectures.
constexpr __u32 kCompatSetsid = 66;
constexpr __u32 kCompatSetpgid = 57;

constexpr __u32 kAllow = SECCOMP_RET_ALLOW;
constexpr __u32 kRefuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
constexpr __u32 kUnknown = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);

// Jump offsets count the instructions skipped after the jump.
sock_filter g_filter[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 2, 0),
    /* 2 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kCompatArch, 7, 0),
    /* 3 */ BPF_STMT(BPF_RET | BPF_K, kUnknown),
    /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 5 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kForeignCallBit, 0, 1),
    /* 6 */ BPF_STMT(BPF_RET | BPF_K, kUnknown),
    /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setsid, 6, 0),
    /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setpgid, 5, 0),
    /* 9 */ BPF_STMT(BPF_RET | BPF_K, kAllow),
    /* 10 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kCompatSetsid, 2, 0),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kCompatSetpgid, 1, 0),
    /* 13 */ BPF_STMT(BPF_RET | BPF_K, kAllow),
    /* 14 */ BPF_STMT(BPF_RET | BPF_K, kRefuse),
};
#endif

} // namespace

bool canKeepInGroup()
{
#ifdef QB_GROUP_FILTER
    return true;
#else
    return false;
#endif
}

int applyGroupConfinement()
{
#ifdef QB_GROUP_FILTER
    const sock_fprog program{static_cast<unsigned short>(sizeof g_filter / sizeof g_filter[0]), g_filter};
    // Required of a process without privileges; it also keeps set-user-ID programs from
    // gaining any, which none of our tools need.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return errno;
    return 0;
#else
    return ENOSYS;
#endif
}

} // namespace qb
