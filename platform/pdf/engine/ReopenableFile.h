#pragma once

#include <QIODevice>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <time.h>

namespace qb {

// A file read by position that holds a descriptor only while the process has some to spare.
// Every open file counts against a budget (a quarter of the process's limit); opening one more
// closes the one read least recently, which opens again when next read. An open descriptor keeps
// reading the file it was opened on whatever happens to its path; one opened again must find the
// very same file there (device, inode, size and change time), or its reads fail. Reads may come
// from any thread.
class ReopenableFile final
{
    Q_DISABLE_COPY_MOVE(ReopenableFile)
public:
    // Nothing, with `error` set to the errno, when the path cannot be opened or is not a
    // regular file (EISDIR then).
    static std::shared_ptr<ReopenableFile> open(const QString &path, int *error = nullptr);
    ~ReopenableFile();

    // Up to `length` bytes at `offset`; -1 with errno set on failure (ESTALE: the path now
    // names another file than the one opened).
    ssize_t readAt(void *buffer, size_t length, qint64 offset);
    // A new descriptor (close-on-exec) of the file opened, for the caller to close, which reads
    // it even after its path names another; -1 with errno set as for readAt.
    int duplicate();
    qint64 size() const { return m_size; }
    QString path() const { return m_path; }
    // The file opened, as text: its device, inode, size and change time.
    QString identity() const;
    // Reads that failed so far: readers that recover from a failed read (writing what they
    // could) are told by this count going up.
    int failures() const { return m_failures; }

    // Descriptors held by all such files now; the budget (tests lower it).
    static int heldCount();
    static int budget();
    static void setBudget(int budget);

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        struct timespec changed { };
    };
    ReopenableFile(QString path, int fd, const Identity &identity);
    // m_lock held: a descriptor of the same file, opened again when it was closed.
    bool ensureOpen();
    // Closes descriptors of idle files, least recently read first, until at most `keep` are held.
    static void makeRoom(int keep);
    // Closes the descriptor when no read uses it; false when busy.
    bool closeIfIdle();

    QString m_path;
    Identity m_identity;
    qint64 m_size = 0;
    std::mutex m_lock;
    int m_fd = -1;
    std::atomic<quint64> m_lastUse{0};
    std::atomic<int> m_failures{0};
};

// A read-only device over a ReopenableFile, for readers that want a QIODevice.
class ReopenableDevice final : public QIODevice
{
public:
    explicit ReopenableDevice(std::shared_ptr<ReopenableFile> file);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file->size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<ReopenableFile> m_file;
};

} // namespace qb
