/*
 * Reads files by position while limiting how many descriptors they hold together. A process-wide
 * registry lists the files that hold one; before a file is opened, or opened again for a read,
 * makeRoom() closes those used least recently. A reopened file must match the identity taken at
 * first opening. A reader takes its file's m_lock first and the registry's lock second; makeRoom()
 * goes the other way round and therefore only tries m_lock.
 */
#include "ReopenableFile.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb {
namespace {

int defaultBudget()
{
    struct rlimit limit { };
    // A limit of 1024 gives 256 descriptors, 40 is raised to 16, and an unlimited one is cut to
    // 512.
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return int(std::clamp<rlim_t>(soft / 4, 16, 512));
}

struct Registry {
    std::mutex lock;
    std::vector<ReopenableFile *> open; // files holding a descriptor
    // A counter, not a time: each use of a file takes the next number, so a lower one means used
    // longer ago.
    std::atomic<quint64> clock{0};
    std::atomic<int> budget{defaultBudget()};
};

Registry &registry()
{
    static Registry *instance = new Registry; // used until the last file is gone
    return *instance;
}

// The change time also tells a file rewritten in place at the same size. A mere chmod alters it
// too, and the file then counts as another.
bool sameFile(const struct stat &st, dev_t device, ino_t inode, qint64 size, const struct timespec &changed)
{
    return st.st_dev == device && st.st_ino == inode && qint64(st.st_size) == size
        && st.st_ctim.tv_sec == changed.tv_sec && st.st_ctim.tv_nsec == changed.tv_nsec;
}

int openReadOnly(const QString &path)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::shared_ptr<ReopenableFile> ReopenableFile::open(const QString &path, int *error)
{
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return std::shared_ptr<ReopenableFile>();
    };
    Registry &r = registry();
    // One below the budget leaves a place for the new descriptor. Busy files are passed over, so
    // the budget can be exceeded for a while.
    makeRoom(r.budget - 1);
    int fd = openReadOnly(path);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        // Other parts of the process hold many: close all of ours that are idle and try again.
        makeRoom(0);
        fd = openReadOnly(path);
    }
    if (fd < 0)
        return fail(errno);
    // Asked of the descriptor, not the path, so the identity is that of the file really opened.
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(fd);
        return fail(code);
    }
    std::shared_ptr<ReopenableFile> file(
        new ReopenableFile(path, fd, {st.st_dev, st.st_ino, qint64(st.st_size), st.st_ctim}));
    std::lock_guard guard(r.lock);
    r.open.push_back(file.get());
    return file;
}

QString ReopenableFile::identity() const
{
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(quint64(m_identity.device))
        .arg(quint64(m_identity.inode))
        .arg(m_identity.size)
        .arg(qint64(m_identity.changed.tv_sec))
        .arg(qint64(m_identity.changed.tv_nsec));
}

ReopenableFile::ReopenableFile(QString path, int fd, const Identity &identity)
    : m_path(std::move(path))
    , m_identity(identity)
    , m_size(identity.size)
    , m_fd(fd)
    , m_lastUse(registry().clock++)
{ }

ReopenableFile::~ReopenableFile()
{
    Registry &r = registry();
    {
        // makeRoom() holds this lock for its whole pass, so it cannot be left with a pointer to a
        // destroyed file.
        std::lock_guard guard(r.lock);
        r.open.erase(std::remove(r.open.begin(), r.open.end(), this), r.open.end());
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

void ReopenableFile::makeRoom(int keep)
{
    // The files read least recently give up their descriptors first.
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    if (int(r.open.size()) <= keep)
        return;
    // A copy, as the loop below erases from r.open. With `keep` 2 and last uses 7, 3, 9 and 5, it
    // closes 3 and then 5.
    std::vector<ReopenableFile *> byAge(r.open);
    std::sort(byAge.begin(), byAge.end(),
              [](const ReopenableFile *a, const ReopenableFile *b) { return a->m_lastUse < b->m_lastUse; });
    for (ReopenableFile *file : byAge) {
        if (int(r.open.size()) <= keep)
            break;
        if (file->closeIfIdle())
            r.open.erase(std::find(r.open.begin(), r.open.end(), file));
    }
}

bool ReopenableFile::closeIfIdle()
{
    // Waiting here could deadlock: a reader in ensureOpen() holds its m_lock while it waits for
    // the registry's lock, which makeRoom() holds now.
    std::unique_lock own(m_lock, std::try_to_lock);
    if (!own.owns_lock() || m_fd < 0)
        return false;
    ::close(m_fd);
    m_fd = -1;
    return true;
}

bool ReopenableFile::ensureOpen()
{
    m_lastUse = registry().clock++;
    if (m_fd >= 0)
        return true;
    Registry &r = registry();
    makeRoom(r.budget - 1);
    const int fd = openReadOnly(m_path);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0
        || !sameFile(st, m_identity.device, m_identity.inode, m_identity.size, m_identity.changed)) {
        ::close(fd);
        // Set after close(), which may change errno itself.
        errno = ESTALE;
        return false;
    }
    m_fd = fd;
    std::lock_guard guard(r.lock);
    r.open.push_back(this);
    return true;
}

ssize_t ReopenableFile::readAt(void *buffer, size_t length, qint64 offset)
{
    // Held through pread(), so makeRoom() cannot close the descriptor in the middle of a read.
    std::lock_guard own(m_lock);
    if (!ensureOpen()) {
        ++m_failures;
        return -1;
    }
    ssize_t n;
    do {
        n = ::pread(m_fd, buffer, length, off_t(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        ++m_failures;
    return n;
}

// The copy is not in the registry and does not count against the budget. It shares its file offset
// with m_fd, which does not disturb readAt(), as pread() is given its own.
int ReopenableFile::duplicate()
{
    std::lock_guard own(m_lock);
    return ensureOpen() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
}

int ReopenableFile::heldCount()
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return int(r.open.size());
}

int ReopenableFile::budget()
{
    return registry().budget;
}

void ReopenableFile::setBudget(int budget)
{
    // At least 1, so that makeRoom(budget - 1) gets no negative count. A lower budget closes
    // nothing until a file is next opened.
    registry().budget = std::max(1, budget);
}

ReopenableDevice::ReopenableDevice(std::shared_ptr<ReopenableFile> file)
    : m_file(std::move(file))
{
    QIODevice::open(QIODevice::ReadOnly);
}

qint64 ReopenableDevice::readData(char *data, qint64 maxSize)
{
    // Reads end at the size found at opening, even if the file has grown: at position 900 of 1000,
    // a request for 4096 bytes is cut to 100.
    const qint64 left = m_file->size() - pos();
    if (left <= 0)
        return 0;
    return m_file->readAt(data, size_t(std::min(maxSize, left)), pos());
}

} // namespace qb
