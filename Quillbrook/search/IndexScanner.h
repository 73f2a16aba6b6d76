#pragma once

#include "IndexDatabase.h"

#include <QHash>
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
    // The same for the child `name` of a folder that is not excluded itself.
    bool containsChild(const QByteArray &childPath) const { return m_bytes.contains(childPath); }
    QStringList folders() const { return m_folders.values(); }

private:
    void insert(const QString &folder);

    QSet<QString> m_folders;
    QSet<QByteArray> m_bytes;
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
// its own). The next batch is walked while the previous one is written. Folders are opened
// relative to their parent's descriptor, so paths of any length are walked, and names are kept
// as the file system's bytes. Each folder's rows are brought in line with what it holds now:
// unchanged rows are not written again, rows of names gone are removed with what was below them.
// A folder that cannot be opened keeps its rows.
class IndexScanner final
{
    Q_DISABLE_COPY_MOVE(IndexScanner)
public:
    static constexpr int kBatchSize = 2000;
    // The most entries one write transaction takes when batches wait for the writer.
    static constexpr qsizetype kMaxTransaction = 8 * kBatchSize;

    struct Result {
        qint64 processed = 0;
        qint64 failedRows = 0; // rows of batches the database refused
        // Roots that could not be listed at all, or were listed empty while rows below them exist;
        // their rows stay.
        QStringList unreadableRoots;
        qint64 walkNs = 0, writeNs = 0, writeWaitNs = 0;
        bool writesOk() const { return failedRows == 0; }
    };

    IndexScanner(IndexDatabase &db, const ExcludedPaths &excluded, const std::atomic<bool> &cancelled);
    // `progress` gets the number of entries processed after every batch and once at the end.
    // With `fresh`, no row exists below the roots (a rebuild): rows are only added.
    Result scan(const QStringList &roots, qint64 generation, const std::function<void(qint64)> &progress,
                bool fresh = false);
    // Roots known to be the same folder as when last read: listed empty, they are synced empty.
    void setTrustedRoots(const QStringList &roots) { m_trusted = roots; }
    // Device and inode of each root when it was checked: a root that is another folder by the
    // time it is opened is not walked and keeps its rows, as one that cannot be listed.
    struct Identity {
        quint64 device = 0, inode = 0;
        bool operator==(const Identity &) const = default;
    };
    void setRootIdentities(const QHash<QString, Identity> &identities) { m_identities = identities; }
    // Tests: called on the writer thread before each transaction, with the entries it holds.
    void setWriteObserver(std::function<void(qsizetype)> observer) { m_writeObserver = std::move(observer); }

private:
    IndexDatabase &m_db;
    const ExcludedPaths &m_excluded;
    const std::atomic<bool> &m_cancelled;
    QStringList m_trusted;
    QHash<QString, Identity> m_identities;
    std::function<void(qsizetype)> m_writeObserver;
};

} // namespace qb
