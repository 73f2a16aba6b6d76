#include "ProcessRunner.h"

#include "CancelToken.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qb {
namespace {

using Clock = std::chrono::steady_clock;

void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// A descriptor closed when it goes out of scope.
class Fd final
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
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

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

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

struct Spawned {
    pid_t pid = -1;
    int error = 0;
};

Spawned spawn(const ProcessRequest &request, int stdinFd, int stdoutFd, int stderrFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray workDir = QFile::encodeName(request.workingDirectory);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!workDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.constData());
    // Descriptors other threads opened without close-on-exec must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    CStrings argv;
    const QByteArray program = QFile::encodeName(request.program);
    argv.add(program);
    for (const QString &argument : request.arguments)
        argv.add(argument.toUtf8());
    CStrings env = buildEnvironment(request);

    Spawned result;
    result.error = posix_spawn(&result.pid, program.constData(), &actions, &attributes, argv.data(), env.data());
    if (result.error != 0)
        result.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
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

bool reap(pid_t pid, ProcessResult &result, bool block)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, block ? 0 : WNOHANG);
        if (done == pid) {
            recordStatus(result, status);
            return true;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            result.exitCode = -1; // someone else reaped it; nothing more to learn
            return true;
        }
        return false;
    }
}

int millisecondsUntil(std::optional<Clock::time_point> deadline, int cap)
{
    if (!deadline)
        return cap;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    const int ms = int(std::clamp<long long>(left, 0, 1 << 30));
    return cap < 0 ? ms : qMin(ms, cap);
}

} // namespace

ProcessResult runProcess(const ProcessRequest &request)
{
    ignoreSigpipeOnce();
    ProcessResult result;
    if (request.cancel && request.cancel->isCancelled()) {
        result.cancelled = true;
        result.startError = QString::fromLocal8Bit(std::strerror(ECANCELED));
        return result;
    }

    Fd inRead, inWrite;
    Sink out, err;
    Fd outWrite, errWrite;
    out.buffer = &result.output;
    err.buffer = &result.errorOutput;
    out.cap = err.cap = request.outputCap;
    out.keepTail = err.keepTail = request.keepTail;
    out.truncated = err.truncated = &result.outputTruncated;
    bool pipesOk = true;
    if (request.input)
        pipesOk = makePipe(inRead, inWrite);
    if (pipesOk && request.output != ProcessOutput::discard)
        pipesOk = makePipe(out.fd, outWrite);
    if (pipesOk && request.output == ProcessOutput::separate)
        pipesOk = makePipe(err.fd, errWrite);
    if (!pipesOk) {
        result.startError = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }

    const int stdoutFd = outWrite.valid() ? outWrite.get() : -1;
    const int stderrFd = errWrite.valid() ? errWrite.get() : stdoutFd;
    const Spawned child = spawn(request, inRead.valid() ? inRead.get() : -1, stdoutFd, stderrFd);
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    if (child.pid < 0) {
        result.startError = QString::fromLocal8Bit(std::strerror(child.error));
        return result;
    }
    result.started = true;

    const QByteArray input = request.input.value_or(QByteArray());
    qsizetype written = 0;
    if (inWrite.valid()) {
        setNonBlocking(inWrite.get());
        if (input.isEmpty())
            inWrite.reset();
    }
    if (out.open())
        setNonBlocking(out.fd.get());
    if (err.open())
        setNonBlocking(err.fd.get());

    Fd pidfd(pidfdOpen(child.pid));
    std::optional<Clock::time_point> deadline;
    if (request.timeout)
        deadline = Clock::now() + *request.timeout;
    std::optional<Clock::time_point> killAt;
    bool exited = false;
    bool watchCancel = request.cancel && request.cancel->descriptor() >= 0;

    const auto terminate = [&] {
        kill(-child.pid, SIGTERM);
        kill(child.pid, SIGTERM);
        killAt = Clock::now() + request.killGrace;
        deadline.reset();
        watchCancel = false;
    };

    while (!exited) {
        if (request.cancel && request.cancel->isCancelled() && !result.cancelled && !result.timedOut) {
            result.cancelled = true;
            terminate();
        }
        std::vector<pollfd> fds;
        enum Role { outRole, errRole, inRole, pidRole, cancelRole };
        std::vector<Role> roles;
        const auto watch = [&](int fd, short events, Role role) {
            fds.push_back({ fd, events, 0 });
            roles.push_back(role);
        };
        if (out.open())
            watch(out.fd.get(), POLLIN, outRole);
        if (err.open())
            watch(err.fd.get(), POLLIN, errRole);
        if (inWrite.valid())
            watch(inWrite.get(), POLLOUT, inRole);
        if (pidfd.valid())
            watch(pidfd.get(), POLLIN, pidRole);
        if (watchCancel)
            watch(request.cancel->descriptor(), POLLIN, cancelRole);

        // Without a process descriptor the exit can only be noticed by asking now and then.
        const int slice = pidfd.valid() ? -1 : 50;
        const int waitMs = millisecondsUntil(killAt ? killAt : deadline, slice);
        const int ready = poll(fds.data(), nfds_t(fds.size()), waitMs);
        if (ready < 0 && errno != EINTR)
            break;

        for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            switch (roles[i]) {
            case outRole: out.drain(); break;
            case errRole: err.drain(); break;
            case inRole: {
                const ssize_t n = write(inWrite.get(), input.constData() + written, size_t(input.size() - written));
                if (n > 0)
                    written += n;
                if ((n < 0 && errno != EINTR && errno != EAGAIN) || written >= input.size())
                    inWrite.reset(); // done, or the child stopped reading
                break;
            }
            case pidRole: exited = reap(child.pid, result, false); break;
            case cancelRole: result.cancelled = true; terminate(); break;
            }
        }
        if (!pidfd.valid())
            exited = reap(child.pid, result, false);

        const auto now = Clock::now();
        if (deadline && now >= *deadline) {
            result.timedOut = true;
            terminate();
        } else if (killAt && now >= *killAt) {
            kill(-child.pid, SIGKILL);
            kill(child.pid, SIGKILL);
            killAt.reset();
        }
    }
    if (!exited)
        reap(child.pid, result, true);

    // What the child wrote before it ended is still in the pipes.
    out.drain();
    err.drain();
    return result;
}

} // namespace qb
