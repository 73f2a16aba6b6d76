#include "ToolTags.h"

#include <QList>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::ToolTags {
namespace {

// The whole content of a small /proc file, or nothing.
QByteArray readProcFile(int folder, const char *name)
{
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(chunk, n);
        if (content.size() > (1 << 20))
            break; // an environment this large holds no tag of ours near its start anyway
    }
    close(fd);
    return content;
}

// The start time of a process in clock ticks after boot (field 22 of its stat line), or 0.
QByteArray startTime(int procFolder)
{
    const QByteArray line = readProcFile(procFolder, "stat");
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    // Fields after the name start at 3 (state); the start time is field 22.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

QByteArray ownStartTime()
{
    // Kept per process id: a forked copy of the program has a start time of its own.
    static std::mutex mutex;
    static pid_t cachedFor = 0;
    static QByteArray cached;
    const std::lock_guard lock(mutex);
    if (cachedFor != getpid()) {
        const int self = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        cached = self >= 0 ? startTime(self) : QByteArray();
        if (self >= 0)
            close(self);
        cachedFor = getpid();
    }
    return cached;
}

// The tag a process carries, or nothing.
QByteArray tagOf(int procFolder)
{
    const QByteArray prefix = variable() + '=';
    const QByteArray environment = readProcFile(procFolder, "environ");
    for (const QByteArray &entry : environment.split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return {};
}

// Sends SIGKILL through a process descriptor taken before the check, so a number reused
// between the check and the kill is never hit.
bool killChecked(pid_t pid, int procFolder, const std::function<bool(const QByteArray &)> &matches)
{
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return false;
    bool killed = false;
    if (matches(tagOf(procFolder)))
        killed = syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
    close(pidfd);
    return killed;
}

// Kills the processes of this user (other than this one) whose tag `matches` accepts.
int killWhere(const std::function<bool(const QByteArray &)> &matches)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return 0;
    const uid_t me = getuid();
    const pid_t self = getpid();
    int killed = 0;
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const int folder = openat(dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat st { };
        if (fstat(folder, &st) == 0 && st.st_uid == me && matches(tagOf(folder))
            && killChecked(pid_t(pid), folder, matches))
            ++killed;
        close(folder);
    }
    closedir(proc);
    return killed;
}

// Whether the program a tag names still runs: the same process id with the same start time.
bool ownerRuns(const QByteArray &tag)
{
    const QList<QByteArray> parts = tag.split('.');
    if (parts.size() != 3 || parts[0].toLong() <= 0)
        return true; // not a tag of ours: not ours to judge
    const QByteArray path = "/proc/" + parts[0];
    const int folder = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno != ENOENT;
    const bool same = startTime(folder) == parts[1];
    close(folder);
    return same;
}

} // namespace

QByteArray variable()
{
    return QByteArrayLiteral("QUILLBROOK_TOOL_RUN");
}

QByteArray newRunTag()
{
    static std::atomic<quint64> runs{0};
    return QByteArray::number(getpid()) + '.' + ownStartTime() + '.' + QByteArray::number(++runs);
}

int killRun(const QByteArray &runTag)
{
    if (runTag.isEmpty())
        return 0;
    return killWhere([&](const QByteArray &tag) { return tag == runTag; });
}

int killAbandoned()
{
    return killWhere([](const QByteArray &tag) { return !tag.isEmpty() && !ownerRuns(tag); });
}

} // namespace qb::ToolTags
