#include "ProcessRunner.h"

#include "CancelToken.h"
#include "ChildLaunch.h"
#include "ResidentMemory.h"
#include "ToolTags.h"
#include "WriteConfinement.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qb {
namespace {

using Clock = std::chrono::steady_clock;

void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A descriptor closed when it goes out of scope.
class Fd final
{
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    { }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool makePipe(Fd &readEnd, Fd &writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

void setNonBlocking(const Fd &fd)
{
    if (fd.valid())
        fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

// Output collected from one pipe, keeping at most `cap` bytes.
struct Sink {
    Fd fd;
    QByteArray *buffer = nullptr;
    qsizetype cap = -1;
    bool keepTail = false;
    bool *truncated = nullptr;
    bool open() const { return fd.valid(); }

    // Reads what is available; closes the pipe at its end.
    void drain()
    {
        char chunk[16384];
        while (fd.valid()) {
            const ssize_t n = read(fd.get(), chunk, sizeof chunk);
            if (n > 0) {
                keep(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            fd.reset(); // end of file or a read error
        }
    }

    void keep(const char *bytes, qsizetype n)
    {
        if (keepTail && cap >= 0) {
            buffer->append(bytes, n);
            if (buffer->size() > cap) {
                buffer->remove(0, buffer->size() - cap);
                *truncated = true;
            }
            return;
        }
        qsizetype room = cap < 0 ? n : qMax<qsizetype>(0, cap - buffer->size());
        if (room < n)
            *truncated = true;
        buffer->append(bytes, qMin(room, n));
    }
};

// The parent's ends of the child's standard streams, and the child's ends until it starts.
struct ChildPipes {
    Fd inRead, inWrite;
    Fd outWrite, errWrite;
    Sink out, err;
    QByteArray input;
    qsizetype written = 0;

    ChildStreams childEnds() const
    {
        return {inRead.valid() ? inRead.get() : -1, outWrite.valid() ? outWrite.get() : -1,
                errWrite.valid() ? errWrite.get() : -1};
    }
    // After the start the child holds its own copies; ours would hide the end of its output.
    void closeChildEnds()
    {
        inRead.reset();
        outWrite.reset();
        errWrite.reset();
        setNonBlocking(inWrite);
        setNonBlocking(out.fd);
        setNonBlocking(err.fd);
        if (input.isEmpty())
            inWrite.reset();
    }

    // Writes what the pipe takes; closes it when all is written or the child stopped reading.
    void feed()
    {
        const ssize_t n = write(inWrite.get(), input.constData() + written, size_t(input.size() - written));
        if (n > 0)
            written += n;
        if ((n < 0 && errno != EINTR && errno != EAGAIN) || written >= input.size())
            inWrite.reset();
    }
};

bool openPipes(const ProcessRequest &request, ProcessResult &result, ChildPipes &pipes)
{
    pipes.out.buffer = &result.output;
    pipes.err.buffer = &result.errorOutput;
    pipes.out.cap = pipes.err.cap = request.outputCap;
    pipes.out.keepTail = pipes.err.keepTail = request.keepTail;
    pipes.out.truncated = pipes.err.truncated = &result.outputTruncated;
    pipes.input = request.input.value_or(QByteArray());
    bool ok = true;
    if (request.input)
        ok = makePipe(pipes.inRead, pipes.inWrite);
    if (ok && request.output != ProcessOutput::discard)
        ok = makePipe(pipes.out.fd, pipes.outWrite);
    if (ok && request.output == ProcessOutput::separate)
        ok = makePipe(pipes.err.fd, pipes.errWrite);
    if (!ok)
        result.startError = systemText(errno);
    return ok;
}

int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

void recordStatus(ProcessResult &result, int status)
{
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.exitCode = 128 + result.signal;
    } else {
        result.exitCode = WEXITSTATUS(status);
    }
}

// Collects the exited child's status.
void reap(pid_t pid, ProcessResult &result)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, 0);
        if (done == pid) {
            recordStatus(result, status);
            return;
        }
        if (done < 0 && errno == EINTR)
            continue;
        result.exitCode = -1; // someone else reaped it; nothing more to learn
        return;
    }
}

// Whether the child has ended, leaving it uncollected: while it is a zombie its number stays
// its own, and so does its process group's. `gone` is set when it was collected elsewhere.
bool hasExited(pid_t pid, bool block, bool &gone)
{
    for (;;) {
        siginfo_t info{};
        const int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
        if (waitid(P_PID, id_t(pid), &info, flags) == 0)
            return info.si_pid == pid;
        if (errno == EINTR)
            continue;
        gone = true;
        return true;
    }
}

// Nothing the tool started may outlive it: its process group goes (the group keeps the tool's
// number until the tool is collected), and so does anything carrying the run's tag that moved
// to another group or session. A tool kept in its group has nothing elsewhere to look for.
void endDescendants(pid_t pid, bool gone, bool keptInGroup, const QByteArray &runTag)
{
    if (!gone)
        kill(-pid, SIGKILL);
    if (gone || !keptInGroup)
        ToolTags::killRun(runTag);
}

int millisecondsUntil(std::optional<Clock::time_point> deadline, int cap)
{
    if (!deadline)
        return cap;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    const int ms = int(std::clamp<long long>(left, 0, 1 << 30));
    return cap < 0 ? ms : qMin(ms, cap);
}

// Ending a child: its whole session gets SIGTERM, then SIGKILL once the grace has passed.
class Termination final
{
public:
    Termination(pid_t pid, std::chrono::milliseconds grace)
        : m_pid(pid)
        , m_grace(grace)
    { }

    bool started() const { return m_killAt.has_value() || m_killed; }
    std::optional<Clock::time_point> killAt() const { return m_killAt; }

    void begin()
    {
        if (started())
            return;
        signalSession(SIGTERM);
        m_killAt = Clock::now() + m_grace;
    }
    // Kills at once: a child filling memory gets no grace to fill more.
    void killNow()
    {
        signalSession(SIGKILL);
        m_killAt.reset();
        m_killed = true;
    }
    // Kills once the grace is over.
    void tick()
    {
        if (m_killAt && Clock::now() >= *m_killAt) {
            signalSession(SIGKILL);
            m_killAt.reset();
            m_killed = true;
        }
    }

private:
    void signalSession(int sig) const
    {
        kill(-m_pid, sig);
        kill(m_pid, sig);
    }

    pid_t m_pid;
    std::chrono::milliseconds m_grace;
    std::optional<Clock::time_point> m_killAt;
    bool m_killed = false;
};

// One round of watching when poll() itself fails (out of memory, too many descriptors for the
// open-file limit): a short pause, then the pipes and the child's state are asked directly, so
// the caller's time-out, cancel and keepGoing checks still run. True when the child has ended.
bool watchWithoutPoll(pid_t pid, int waitMs, ChildPipes &pipes, bool &gone)
{
    constexpr int pauseCapMs = 50;
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs < 0 ? pauseCapMs : qMin(waitMs, pauseCapMs)));
    pipes.out.drain();
    pipes.err.drain();
    if (pipes.inWrite.valid())
        pipes.feed();
    return hasExited(pid, false, gone);
}

// Watches one started child until it has exited: drains its output, feeds its input and ends it
// on the time-out, the cancel token or a no from keepGoing; then collects it and what it left.
class ChildSupervisor final
{
public:
    ChildSupervisor(pid_t pid, const ProcessRequest &request, ChildPipes &pipes, ProcessResult &result)
        : m_pid(pid)
        , m_request(request)
        , m_pipes(pipes)
        , m_result(result)
        , m_pidfd(pidfdOpen(pid))
        , m_termination(pid, request.killGrace)
        , m_cancelFd(request.cancel ? request.cancel->descriptor() : -1)
    {
        if (request.timeout)
            m_deadline = Clock::now() + *request.timeout;
        if (request.keepGoing)
            m_nextCheck = Clock::now() + request.checkEvery;
        if (request.residentLimit)
            m_nextMemoryCheck = Clock::now() + request.memoryCheckEvery;
    }

    void run(const QByteArray &runTag)
    {
        while (!m_exited)
            watchOnce();
        collect(runTag);
    }

private:
    enum Role { outRole, errRole, inRole, pidRole, cancelRole };

    // The descriptors one poll() watches, each with what its readiness means.
    struct Watched {
        std::vector<pollfd> fds;
        std::vector<Role> roles;
        void add(int fd, short events, Role role)
        {
            fds.push_back({fd, events, 0});
            roles.push_back(role);
        }
    };

    void watchOnce()
    {
        if (m_request.cancel && m_request.cancel->isCancelled())
            stop(&ProcessResult::cancelled);
        Watched watched = watchList();
        const int waitMs = pollTimeout();
        const int ready = poll(watched.fds.data(), nfds_t(watched.fds.size()), waitMs);
        if (ready < 0 && errno != EINTR)
            m_exited = watchWithoutPoll(m_pid, waitMs, m_pipes, m_gone);
        if (ready > 0)
            handleReady(watched);
        if (!m_pidfd.valid())
            m_exited = hasExited(m_pid, false, m_gone);
        checkClocks();
        m_termination.tick();
    }

    Watched watchList() const
    {
        Watched watched;
        if (m_pipes.out.open())
            watched.add(m_pipes.out.fd.get(), POLLIN, outRole);
        if (m_pipes.err.open())
            watched.add(m_pipes.err.fd.get(), POLLIN, errRole);
        if (m_pipes.inWrite.valid())
            watched.add(m_pipes.inWrite.get(), POLLOUT, inRole);
        if (m_pidfd.valid())
            watched.add(m_pidfd.get(), POLLIN, pidRole);
        if (m_cancelFd >= 0 && !m_termination.started())
            watched.add(m_cancelFd, POLLIN, cancelRole);
        return watched;
    }

    // Until the next thing to check: the kill after the grace once ending, else the time-out and
    // the next keepGoing question.
    int pollTimeout() const
    {
        // Without a process descriptor the exit can only be noticed by asking now and then.
        const int slice = m_pidfd.valid() ? -1 : 50;
        if (m_termination.started())
            return millisecondsUntil(m_termination.killAt(), slice);
        int waitMs = millisecondsUntil(m_deadline, slice);
        if (m_nextMemoryCheck)
            waitMs = millisecondsUntil(m_nextMemoryCheck, waitMs);
        return m_nextCheck ? millisecondsUntil(m_nextCheck, waitMs) : waitMs;
    }

    void handleReady(const Watched &watched)
    {
        for (size_t i = 0; i < watched.fds.size(); ++i) {
            if (!watched.fds[i].revents)
                continue;
            switch (watched.roles[i]) {
            case outRole: m_pipes.out.drain(); break;
            case errRole: m_pipes.err.drain(); break;
            case inRole: m_pipes.feed(); break;
            case pidRole: m_exited = hasExited(m_pid, false, m_gone); break;
            case cancelRole: stop(&ProcessResult::cancelled); break;
            }
        }
    }

    void checkClocks()
    {
        const auto now = Clock::now();
        if (m_deadline && now >= *m_deadline)
            stop(&ProcessResult::timedOut);
        if (m_nextCheck && now >= *m_nextCheck && !m_termination.started()) {
            if (!m_request.keepGoing())
                stop(&ProcessResult::stopped);
            m_nextCheck = Clock::now() + m_request.checkEvery;
        }
        if (m_nextMemoryCheck && now >= *m_nextMemoryCheck && !m_termination.started()) {
            if (residentMemoryOfTree(m_pid) > *m_request.residentLimit) {
                stop(&ProcessResult::overMemory);
                m_termination.killNow();
            }
            m_nextMemoryCheck = Clock::now() + m_request.memoryCheckEvery;
        }
    }

    // Begins ending the child for the first reason that comes.
    void stop(bool ProcessResult::*reason)
    {
        if (m_termination.started())
            return;
        m_result.*reason = true;
        m_termination.begin();
    }

    void collect(const QByteArray &runTag)
    {
        if (!m_exited)
            hasExited(m_pid, true, m_gone);
        endDescendants(m_pid, m_gone, m_result.keptInGroup, runTag);
        if (!m_gone)
            reap(m_pid, m_result);
        else
            m_result.exitCode = -1;

        // What the child wrote before it ended is still in the pipes.
        m_pipes.out.drain();
        m_pipes.err.drain();
    }

    pid_t m_pid;
    const ProcessRequest &m_request;
    ChildPipes &m_pipes;
    ProcessResult &m_result;
    Fd m_pidfd;
    Termination m_termination;
    int m_cancelFd;
    std::optional<Clock::time_point> m_deadline;
    std::optional<Clock::time_point> m_nextCheck;
    std::optional<Clock::time_point> m_nextMemoryCheck;
    bool m_exited = false;
    bool m_gone = false;
};

} // namespace

ProcessResult runProcess(const ProcessRequest &request)
{
    ignoreSigpipeOnce();
    ProcessResult result;
    if (request.cancel && request.cancel->isCancelled()) {
        result.cancelled = true;
        result.startError = systemText(ECANCELED);
        return result;
    }
    ChildPipes pipes;
    if (!openPipes(request, result, pipes))
        return result;
    ProcessRequest tagged = request;
    const QByteArray runTag = ToolTags::newRunTag();
    tagged.environment.append({QString::fromLatin1(ToolTags::variable()), QString::fromLatin1(runTag)});
    const WriteConfinement confinement(request.writableFolders);
    if (request.onlyConfined && !request.writableFolders.isEmpty() && confinement.descriptor() < 0) {
        result.startError = systemText(confinement.error() ? confinement.error() : ENOSYS);
        return result;
    }
    const LaunchedChild child = launchChild(tagged, pipes.childEnds(), confinement);
    pipes.closeChildEnds();
    if (child.pid < 0) {
        result.startError = systemText(child.error);
        return result;
    }
    result.started = true;
    if (request.started)
        request.started(child.pid);
    result.confined = confinement.descriptor() >= 0;
    result.keptInGroup = child.keptInGroup;
    ChildSupervisor(child.pid, request, pipes, result).run(runTag);
    return result;
}

bool canConfineWrites()
{
    return WriteConfinement::isAvailable();
}

} // namespace qb
