#include "ChildLaunch.h"

#include "GroupConfinement.h"
#include "OpenFileLimit.h"

#include "RawNames.h"
#include "WriteConfinement.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#include "SanitizerBuild.h"

#ifdef QB_THREAD_SANITIZER
#include <cstdarg>
#include <dlfcn.h>

// A child started with clone shares the parent's memory until it calls exec, which spares copying
// the parent's page tables; Qt starts its processes that way too. ThreadSanitizer does its fork
// bookkeeping in the child of a clone, though: in shared memory that marks the parent itself as
// forked, and the parent's next new thread then ends the program. Built with it, the program's
// own definition takes the place of the C library's (Qt calls it through its symbol table) and
// gives every such child a copy of the memory instead; threads are left as they are.
extern "C" int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    va_list more;
    va_start(more, argument);
    auto *parentTid = va_arg(more, pid_t *);
    void *tls = va_arg(more, void *);
    auto *childTid = va_arg(more, pid_t *);
    va_end(more);
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && !(flags & CLONE_THREAD))
        flags &= ~CLONE_VM;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
#endif

namespace qb {
namespace {

// A null-terminated vector of C strings that owns its bytes.
class CStrings final
{
public:
    void add(QByteArray text) { m_items.push_back(std::move(text)); }
    char **data()
    {
        m_pointers.clear();
        for (QByteArray &item : m_items)
            m_pointers.push_back(item.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<QByteArray> m_items;
    std::vector<char *> m_pointers;
};

CStrings buildEnvironment(const ProcessRequest &request)
{
    QList<QByteArray> names;
    for (const auto &pair : request.environment)
        names.append(pair.first.toUtf8());
    CStrings env;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray line(*entry);
        const QByteArray name = line.left(line.indexOf('='));
        if (!names.contains(name))
            env.add(line);
    }
    // A later addition of the same name wins over an earlier one.
    for (qsizetype i = 0; i < request.environment.size(); ++i) {
        if (names.lastIndexOf(names[i]) == i)
            env.add(names[i] + '=' + request.environment[i].second.toUtf8());
    }
    return env;
}

// The first descriptor the child gets that is not a standard stream.
constexpr int kExtra = 3;

// What the child tells its parent before exec.
struct ChildAnswers {
    int error = 0; // written by the child when it fails before exec
    bool keptInGroup = false; // written by the child once its group filter is in place
};

// Everything the child needs, prepared before it exists: between clone and exec it may share the
// parent's memory and may only make system calls.
struct ChildPlan {
    const char *program = nullptr;
    char **argv = nullptr;
    char **envp = nullptr;
    const char *workingDirectory = nullptr; // null: the parent's
    int streams[3]{-1, -1, -1};
    int extra = -1;
    pid_t parent = 0;
    rlim_t memoryLimit = RLIM_INFINITY;
    int ruleset = -1;
    bool keepInGroup = false;
    ChildAnswers *answers = nullptr; // in a page shared with the child, whether or not it shares the rest
};

[[noreturn]] void failChild(ChildPlan *plan, int error)
{
    plan->answers->error = error;
    _exit(127);
}

int childMain(void *argument)
{
    auto *plan = static_cast<ChildPlan *>(argument);
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &defaults, nullptr); // fails harmlessly for KILL, STOP and glibc's own
    if (setsid() < 0)
        failChild(plan, errno);
    // Dies with the thread that started it; a parent already gone is noticed here.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failChild(plan, errno);
    if (getppid() != plan->parent)
        failChild(plan, ESRCH);
    // After the child's own setsid, which the filter would refuse. Without the filter the
    // child still runs, and its parent searches for strays as for any other tool.
    if (plan->keepInGroup)
        plan->answers->keptInGroup = applyGroupConfinement() == 0;
    OpenFileLimit::restoreInChild();
    if (plan->memoryLimit != RLIM_INFINITY) {
        const rlimit limit{plan->memoryLimit, plan->memoryLimit};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            failChild(plan, errno);
    }
    for (int target = 0; target < 3; ++target) {
        if (dup2(plan->streams[target], target) < 0)
            failChild(plan, errno);
    }
    if (plan->workingDirectory && chdir(plan->workingDirectory) != 0)
        failChild(plan, errno);
    if (const int error = applyWriteConfinement(plan->ruleset))
        failChild(plan, error);
    // After the confinement, whose own descriptor may be the one numbered 3.
    if (plan->extra >= 0 && dup2(plan->extra, kExtra) < 0)
        failChild(plan, errno);
    const int firstClosed = plan->extra >= 0 ? kExtra + 1 : kExtra;
    if (syscall(SYS_close_range, unsigned(firstClosed), ~0U, 0U) != 0) {
        for (int fd = firstClosed; fd < 65536; ++fd)
            close(fd);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(plan->program, plan->argv, plan->envp);
    failChild(plan, errno);
}

// Descriptors the launch made and closes once the child has them (or never ran).
class OwnedFds final
{
public:
    OwnedFds() = default;
    OwnedFds(const OwnedFds &) = delete;
    OwnedFds &operator=(const OwnedFds &) = delete;
    ~OwnedFds()
    {
        for (int fd : m_fds)
            close(fd);
    }

    // A copy of `fd` numbered above the extra descriptor, so moving it onto 0 to 3 in the child
    // never overwrites another one's source (and moving it always clears close-on-exec); -1
    // stays -1.
    int aboveStandard(int fd)
    {
        if (fd < 0)
            return -1;
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, kExtra + 1);
        if (copy >= 0)
            m_fds.push_back(copy);
        return copy;
    }

    int keep(int fd)
    {
        if (fd >= 0)
            m_fds.push_back(fd);
        return fd;
    }

private:
    std::vector<int> m_fds;
};

// Puts the child's descriptors in the plan (the null device where the caller gives none);
// 0 or the system's reason when one could not be copied.
int planStreams(const ChildStreams &streams, ChildPlan &plan, OwnedFds &owned)
{
    const int devNull = owned.keep(open("/dev/null", O_RDWR | O_CLOEXEC));
    const auto orNull = [&](int fd) { return owned.aboveStandard(fd >= 0 ? fd : devNull); };
    plan.streams[0] = orNull(streams.input);
    plan.streams[1] = orNull(streams.output);
    plan.streams[2] = orNull(streams.error >= 0 ? streams.error : streams.output);
    plan.extra = owned.aboveStandard(streams.extra);
    const bool copied = std::all_of(std::begin(plan.streams), std::end(plan.streams), [](int fd) { return fd >= 0; })
        && (streams.extra < 0 || plan.extra >= 0);
    if (copied)
        return 0;
    return errno ? errno : EBADF;
}

// The bytes the plan points at: they must outlive the child's exec.
struct ChildText {
    QByteArray program;
    QByteArray workingDirectory;
    CStrings argv;
    CStrings env;
};

ChildText textOf(const ProcessRequest &request)
{
    ChildText text;
    text.program = bytesOfName(request.program);
    text.workingDirectory = bytesOfName(request.workingDirectory);
    text.argv.add(text.program);
    for (const QString &argument : request.arguments)
        text.argv.add(bytesOfName(argument));
    text.env = buildEnvironment(request);
    return text;
}

void planProgram(ChildText &text, const ProcessRequest &request, const WriteConfinement &confinement, ChildPlan &plan)
{
    plan.program = text.program.constData();
    plan.argv = text.argv.data();
    plan.envp = text.env.data();
    plan.workingDirectory = text.workingDirectory.isEmpty() ? nullptr : text.workingDirectory.constData();
    plan.parent = getpid();
    if (request.memoryLimit)
        plan.memoryLimit = rlim_t(*request.memoryLimit);
    plan.ruleset = confinement.descriptor();
    plan.keepInGroup = request.keepInGroup && canKeepInGroup();
}

// What clone gave back, and what the child said before exec.
struct Cloned {
    pid_t pid = -1;
    int error = 0; // clone's own error, or the mapping's
    ChildAnswers answers;
};

// Starts the child on its own stack and waits until it has called exec or given up
// (CLONE_VFORK).
Cloned cloneChild(ChildPlan &plan)
{
    Cloned cloned;
    constexpr size_t stackSize = 256 * 1024;
    void *stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        cloned.error = errno;
        return cloned;
    }
    void *shared = mmap(nullptr, sizeof(ChildAnswers), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        cloned.error = errno;
        munmap(stack, stackSize);
        return cloned;
    }
    plan.answers = new (shared) ChildAnswers;
    // No signal handler of ours may run in the child while it shares our memory.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    cloned.pid = clone(childMain, static_cast<char *>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    cloned.error = cloned.pid < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    cloned.answers = *plan.answers;
    plan.answers = nullptr;
    munmap(stack, stackSize);
    munmap(shared, sizeof(ChildAnswers));
    return cloned;
}

// A child that never ran the program is collected, so no zombie is left.
void reapFailedChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

} // namespace

LaunchedChild launchChild(const ProcessRequest &request, const ChildStreams &streams,
                          const WriteConfinement &confinement)
{
    LaunchedChild launched;
    ChildPlan plan;
    OwnedFds owned;
    launched.error = planStreams(streams, plan, owned);
    if (launched.error != 0)
        return launched;
    ChildText text = textOf(request);
    planProgram(text, request, confinement, plan);
    const Cloned cloned = cloneChild(plan);
    if (cloned.pid < 0) {
        launched.error = cloned.error;
        return launched;
    }
    if (cloned.answers.error != 0) {
        reapFailedChild(cloned.pid);
        launched.error = cloned.answers.error;
        return launched;
    }
    launched.pid = cloned.pid;
    launched.keptInGroup = cloned.answers.keptInGroup;
    return launched;
}

} // namespace qb
