#pragma once

#include "IndexDatabase.h"

#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>

namespace qb {

// Paths a scan or a file event never indexes: a member of the set or anything below one.
class ExcludedPaths final
{
public:
    // The index's own folder; for a root of "/" also the kernel's and the runtime's folders.
    static ExcludedPaths forRoots(const QStringList &standardizedRoots, const QString &ownDataPath);
    bool contains(const QString &path) const;
    QStringList folders() const { return m_folders.values(); }

private:
    QSet<QString> m_folders;
};

// An index row for a path as the file system describes it without following links.
IndexDatabase::Row makeIndexRow(const QString &path, bool isDir, double mtime);

// The lstat answer for one path: nothing when it does not exist (a dangling link exists).
struct PathStatus {
    bool isDir = false;
    double mtime = 0;
};
std::optional<PathStatus> statPath(const QString &path);

// Walks roots into the database in batches, never following symbolic links (a link is a row of
// its own). The next batch is walked while the previous one is written.
class IndexScanner final
{
    Q_DISABLE_COPY_MOVE(IndexScanner)
public:
    static constexpr int kBatchSize = 2000;

    struct Result {
        qint64 processed = 0;
        qint64 failedRows = 0;          // rows of batches the database refused
        QStringList unreadableRoots;    // roots that could not be listed at all
        qint64 walkNs = 0, foldNs = 0, writeNs = 0, writeWaitNs = 0;
        bool writesOk() const { return failedRows == 0; }
    };

    IndexScanner(IndexDatabase &db, const ExcludedPaths &excluded, const std::atomic<bool> &cancelled);
    // `progress` gets the number of entries processed after every batch and once at the end.
    Result scan(const QStringList &roots, qint64 generation, const std::function<void(qint64)> &progress);

private:
    IndexDatabase &m_db;
    const ExcludedPaths &m_excluded;
    const std::atomic<bool> &m_cancelled;
};

} // namespace qb
