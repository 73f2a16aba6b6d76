#include "IndexScanner.h"

#include "IndexPaths.h"
#include "SearchKey.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

double seconds(const struct timespec &t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One folder's entries, read through its descriptor so each lstat is a cheap fstatat.
template<typename Visit>
bool listFolder(const QString &folder, Visit &&visit)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    while (dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        const bool known = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        visit(QFile::decodeName(name), known && S_ISDIR(st.st_mode), known ? seconds(st.st_mtim) : 0.0);
    }
    closedir(dir);
    return true;
}

} // namespace

ExcludedPaths ExcludedPaths::forRoots(const QStringList &standardizedRoots, const QString &ownDataPath)
{
    ExcludedPaths excluded;
    excluded.m_folders.insert(ownDataPath);
    if (standardizedRoots.contains(QStringLiteral("/"))) {
        for (const char *system : {"/proc", "/sys", "/dev", "/run"})
            excluded.m_folders.insert(QString::fromLatin1(system));
    }
    return excluded;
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
    return {path, name, foldSearchKey(name), parent, ext, isDir, mtime};
}

std::optional<PathStatus> statPath(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return PathStatus{S_ISDIR(st.st_mode), seconds(st.st_mtim)};
}

IndexScanner::IndexScanner(IndexDatabase &db, const ExcludedPaths &excluded, const std::atomic<bool> &cancelled)
    : m_db(db)
    , m_excluded(excluded)
    , m_cancelled(cancelled)
{
}

IndexScanner::Result IndexScanner::scan(const QStringList &roots, qint64 generation,
                                        const std::function<void(qint64)> &progress)
{
    Result result;
    QThreadPool writer; // one writer: batches are written in order, one at a time
    writer.setMaxThreadCount(1);
    QFuture<qint64> pending; // rows refused by the batch in flight
    QList<IndexDatabase::Row> batch;
    batch.reserve(kBatchSize);

    auto collect = [&] {
        if (!pending.isValid())
            return;
        QElapsedTimer wait;
        wait.start();
        result.failedRows += pending.result();
        result.writeWaitNs += wait.nsecsElapsed();
    };
    auto flush = [&] {
        collect();
        pending = QtConcurrent::run(&writer, [this, &result, rows = std::exchange(batch, {}), generation] {
            QElapsedTimer timer;
            timer.start();
            const bool ok = m_db.upsert(rows, generation);
            result.writeNs += timer.nsecsElapsed(); // read only after the future is collected
            return ok ? qint64(0) : qint64(rows.size());
        });
        batch.reserve(kBatchSize);
    };

    for (const QString &root : roots) {
        if (m_cancelled)
            break;
        QStringList folders;
        if (!m_excluded.contains(root))
            folders.append(root);
        bool rootListed = folders.isEmpty();
        while (!folders.isEmpty() && !m_cancelled) {
            const QString folder = folders.takeLast();
            QElapsedTimer walk;
            walk.start();
            QList<std::tuple<QString, bool, double>> entries;
            const bool listed = listFolder(folder, [&](const QString &name, bool isDir, double mtime) {
                entries.append({childPath(folder, name), isDir, mtime});
            });
            if (folder == root)
                rootListed = listed;
            // Subfolders are pushed in reverse so the walk visits them in listing order.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                if (std::get<1>(*it) && !m_excluded.contains(std::get<0>(*it)))
                    folders.append(std::get<0>(*it));
            }
            result.walkNs += walk.nsecsElapsed();
            for (const auto &[path, isDir, mtime] : entries) {
                if (m_excluded.contains(path))
                    continue;
                QElapsedTimer fold;
                fold.start();
                batch.append(makeIndexRow(path, isDir, mtime));
                result.foldNs += fold.nsecsElapsed();
                ++result.processed;
                if (batch.size() == kBatchSize) {
                    flush();
                    progress(result.processed);
                }
                if (result.processed % 500 == 0 && m_cancelled)
                    break;
            }
        }
        if (!rootListed)
            result.unreadableRoots.append(root);
    }
    if (!batch.isEmpty())
        flush();
    collect();
    progress(result.processed);
    return result;
}

} // namespace qb
