#include "IndexScanner.h"

#include "FileSystemKind.h"
#include "IndexPaths.h"
#include "SearchKey.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

// Folders read ahead of their turn, and by how many threads: the reads are mostly system calls.
constexpr qsizetype kReadAhead = 32;
constexpr int kWalkers = 4;
double seconds(const struct timespec &t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// An open folder, closed when the last folder below it that still waits to be opened is done.
struct FolderHandle {
    explicit FolderHandle(int descriptor)
        : fd(descriptor)
    { }
    ~FolderHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY_MOVE(FolderHandle)
    int fd;
};
using Handle = std::shared_ptr<const FolderHandle>;

// A folder's entries as read, with its descriptor for opening the folders below it.
struct Listed {
    Handle folder; // none when the folder could not be opened
    QList<IndexDatabase::Entry> entries;
    bool ok = false;
};

// A folder waiting to be walked: opened by name relative to its parent's descriptor, and read
// ahead of its turn on a walker thread.
struct PendingFolder {
    Handle parent; // none for a root
    QByteArray name;
    QByteArray path;
    QFuture<Listed> listing;
};

int openPending(const PendingFolder &folder)
{
    if (!folder.parent)
        return openFolder(folder.path); // a root may be a link the user chose
    const int fd
        = ::openat(folder.parent->fd, folder.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE))
        return openFolder(folder.path); // too deep to hold every parent open
    return fd;
}

// One folder's entries, each lstat'ed through the folder's descriptor.
bool listFolder(int fd, QList<IndexDatabase::Entry> &entries)
{
    const int copy = ::dup(fd);
    DIR *dir = copy < 0 ? nullptr : fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    while (dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        const bool known = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        entries.append({QByteArray(name), known && S_ISDIR(st.st_mode), known ? seconds(st.st_mtim) : 0.0});
    }
    closedir(dir);
    return true;
}

Listed listPending(const PendingFolder &folder)
{
    Listed listed;
    const int fd = openPending(folder);
    if (fd < 0)
        return listed;
    listed.folder = std::make_shared<const FolderHandle>(fd);
    // A pseudo file system mounted here is read as an empty folder: nothing below it is indexed.
    listed.ok = isPseudoFileSystem(fd) || listFolder(fd, listed.entries);
    return listed;
}

QByteArray childBytes(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

// Gathers folder listings into batches of IndexScanner::kBatchSize entries for the writer,
// reporting progress after each full one. A folder larger than what is left of a batch goes in
// pieces; only its last piece removes the names that are gone, so it carries every name. Counts
// the entries processed and looks at the cancel flag after every 500.
class Batcher final
{
public:
    using Write = std::function<void(QList<IndexDatabase::Listing>, qsizetype)>;
    Batcher(const std::atomic<bool> &cancelled, qint64 &processed, Write write,
            const std::function<void(qint64)> &progress)
        : m_cancelled(cancelled)
        , m_processed(processed)
        , m_write(std::move(write))
        , m_progress(progress)
    { }

    // False when the scan was cancelled part-way; what was read so far is kept and nothing of
    // this folder is removed.
    bool add(const QByteArray &folder, bool isRoot, const QList<IndexDatabase::Entry> &entries)
    {
        IndexDatabase::Listing piece{folder, {}, isRoot, true, {}};
        bool split = false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            piece.entries.append(entries[i]);
            ++m_count;
            ++m_processed;
            if (m_count == IndexScanner::kBatchSize) {
                const bool whole = i + 1 == entries.size();
                piece.isLast = whole;
                if (whole && split)
                    piece.allNames = namesOf(entries);
                m_batch.append(std::exchange(piece, {folder, {}, isRoot, !whole, {}}));
                split = true;
                flush();
                m_progress(m_processed);
            }
            if (m_processed % 500 == 0 && m_cancelled) {
                if (!piece.entries.isEmpty()) {
                    piece.isLast = false;
                    m_batch.append(std::move(piece));
                }
                return false;
            }
        }
        // An empty folder still removes what it held; one sent whole at a batch's end is done.
        if (piece.isLast && (!piece.entries.isEmpty() || !split)) {
            if (split)
                piece.allNames = namesOf(entries);
            m_batch.append(std::move(piece));
        }
        return true;
    }
    void finish()
    {
        if (!m_batch.isEmpty())
            flush();
    }

private:
    static QList<QByteArray> namesOf(const QList<IndexDatabase::Entry> &entries)
    {
        QList<QByteArray> names;
        names.reserve(entries.size());
        for (const IndexDatabase::Entry &entry : entries)
            names.append(entry.name);
        return names;
    }
    void flush() { m_write(std::exchange(m_batch, {}), std::exchange(m_count, 0)); }

    const std::atomic<bool> &m_cancelled;
    qint64 &m_processed;
    Write m_write;
    const std::function<void(qint64)> &m_progress;
    QList<IndexDatabase::Listing> m_batch;
    qsizetype m_count = 0;
};

} // namespace

ExcludedPaths ExcludedPaths::forRoots(const QStringList &standardizedRoots, const QString &ownDataPath)
{
    ExcludedPaths excluded;
    excluded.insert(ownDataPath);
    if (standardizedRoots.contains(QStringLiteral("/"))) {
        for (const char *system : {"/proc", "/sys", "/dev", "/run"})
            excluded.insert(QString::fromLatin1(system));
    }
    return excluded;
}

void ExcludedPaths::insert(const QString &folder)
{
    m_folders.insert(folder);
    m_bytes.insert(pathToBytes(folder));
}

bool ExcludedPaths::contains(const QString &path) const
{
    for (const QString &folder : m_folders) {
        if (isBelowOrSame(path, folder))
            return true;
    }
    return false;
}

IndexDatabase::Row makeIndexRow(const QString &path, bool isDir, double mtime)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QString();
    return {path, name, foldSearchKey(readableName(name)), parent, ext, isDir, mtime};
}

std::optional<PathStatus> statPath(const QString &path)
{
    const QByteArray bytes = pathToBytes(path);
    struct stat st;
    if (bytes.size() < PATH_MAX) {
        if (lstat(bytes.constData(), &st) != 0)
            return std::nullopt;
    } else {
        const auto [folder, name] = openParent(bytes);
        const bool found = folder >= 0 && fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (folder >= 0)
            ::close(folder);
        if (!found)
            return std::nullopt;
    }
    return PathStatus{S_ISDIR(st.st_mode), seconds(st.st_mtim)};
}

IndexScanner::IndexScanner(IndexDatabase &db, const ExcludedPaths &excluded, const std::atomic<bool> &cancelled)
    : m_db(db)
    , m_excluded(excluded)
    , m_cancelled(cancelled)
{ }

IndexScanner::Result IndexScanner::scan(const QStringList &roots, qint64 generation,
                                        const std::function<void(qint64)> &progress, bool fresh)
{
    Result result;
    QThreadPool writer; // one writer: batches are written in order, one at a time
    writer.setMaxThreadCount(1);
    QThreadPool walkers;
    walkers.setMaxThreadCount(kWalkers);
    struct Written {
        qint64 failedRows = 0;
        QList<QByteArray> emptiedRoots;
    };
    QFuture<Written> pending; // the batch in flight
    QList<QByteArray> emptiedRoots;

    auto collect = [&] {
        if (!pending.isValid())
            return;
        QElapsedTimer wait;
        wait.start();
        const Written written = pending.result();
        result.failedRows += written.failedRows;
        emptiedRoots += written.emptiedRoots;
        result.writeWaitNs += wait.nsecsElapsed();
        pending = {};
    };
    // Batches that arrive while the writer is busy join the next transaction, up to a bound:
    // each commit writes the pages it touched, so fewer, larger ones write each page fewer times.
    QList<IndexDatabase::Listing> queued;
    qsizetype queuedCount = 0;
    auto startWrite = [&] {
        collect();
        if (queued.isEmpty())
            return;
        const qsizetype count = std::exchange(queuedCount, 0);
        pending = QtConcurrent::run(
            &writer, [this, &result, listings = std::exchange(queued, {}), count, generation, fresh] {
                if (m_writeObserver)
                    m_writeObserver(count);
                QElapsedTimer timer;
                timer.start();
                Written written;
                if (!m_db.syncFolders(listings, generation, fresh, &written.emptiedRoots))
                    written.failedRows = count;
                result.writeNs += timer.nsecsElapsed(); // read only after the future is collected
                return written;
            });
    };
    auto write = [&](QList<IndexDatabase::Listing> listings, qsizetype count) {
        queued += std::move(listings);
        queuedCount += count;
        if (pending.isValid() && !pending.isFinished() && queuedCount < kMaxTransaction)
            return;
        startWrite();
    };
    Batcher batcher(m_cancelled, result.processed, write, progress);

    QList<QByteArray> rootBytes;
    for (const QString &root : roots) {
        if (m_cancelled)
            break;
        const QByteArray rootPath = pathToBytes(root);
        rootBytes.append(rootPath);
        QList<PendingFolder> folders;
        if (!m_excluded.contains(root))
            folders.append({nullptr, {}, rootPath, {}});
        bool rootListed = folders.isEmpty();
        const bool trusted = m_trusted.contains(root);
        bool stop = false;
        while (!folders.isEmpty() && !stop && !m_cancelled) {
            // The folders next in turn are read ahead, in parallel; the order stays the walk's.
            for (qsizetype i = folders.size() - 1; i >= 0 && i >= folders.size() - kReadAhead; --i) {
                if (!folders[i].listing.isValid())
                    folders[i].listing = QtConcurrent::run(&walkers, listPending, folders[i]);
            }
            const PendingFolder folder = folders.takeLast();
            const bool isRoot = !folder.parent;
            QElapsedTimer walk;
            walk.start();
            Listed listed = folder.listing.isValid() ? folder.listing.result() : listPending(folder);
            if (isRoot && listed.ok && m_identities.contains(root)) {
                struct stat st;
                const bool same = ::fstat(listed.folder->fd, &st) == 0
                    && m_identities.value(root) == Identity{quint64(st.st_dev), quint64(st.st_ino)};
                listed.ok = same;
            }
            if (isRoot)
                rootListed = listed.ok;
            if (!listed.ok)
                continue; // its rows stay until it can be read again
            const Handle handle = listed.folder;
            QList<IndexDatabase::Entry> kept;
            kept.reserve(listed.entries.size());
            for (IndexDatabase::Entry &entry : listed.entries) {
                QByteArray path = childBytes(folder.path, entry.name);
                if (m_excluded.containsChild(path))
                    continue;
                kept.append(std::move(entry));
            }
            // Subfolders are pushed in reverse so the walk visits them in listing order.
            for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
                if (it->isDir)
                    folders.append({handle, it->name, childBytes(folder.path, it->name), {}});
            }
            result.walkNs += walk.nsecsElapsed();

            // A root believed empty is written as any folder: its gone names are removed.
            if (!batcher.add(folder.path, isRoot && !trusted, kept))
                stop = true;
        }
        if (!rootListed)
            result.unreadableRoots.append(root);
    }
    batcher.finish();
    startWrite();
    collect();
    for (const QByteArray &emptied : emptiedRoots) {
        const qsizetype at = rootBytes.indexOf(emptied);
        if (at >= 0 && !result.unreadableRoots.contains(roots[at]))
            result.unreadableRoots.append(roots[at]);
    }
    progress(result.processed);
    return result;
}

} // namespace qb
