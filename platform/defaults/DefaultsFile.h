#pragma once

#include <QString>
#include <QVariantMap>

namespace qb {

// The settings file on disk: read only when it is a regular file of sane size, written
// atomically by replacing whatever sits at the path (a link there is replaced, never written
// through), and locked against other processes while a change is merged in.
namespace DefaultsFile {

inline constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

struct ReadResult {
    enum class Status { missing, ok, damaged, unreadable };
    Status status = Status::missing;
    QVariantMap values;
    QString reason; // why the file was damaged or unreadable
};

ReadResult read(const QString &path);

// Renames what sits at path to "<path>.damaged-<time>[-n]", never replacing an earlier one.
// Returns the new path, or an empty string when it could not be moved.
QString setAside(const QString &path);

// Writes values as an XML property list; returns an empty string or the reason it failed.
QString write(const QString &path, const QVariantMap &values);

// An exclusive advisory lock on "<path>.lock" for the life of the object. Best effort: when
// the lock file cannot be made, the write that follows fails or stands alone anyway.
class Lock final
{
public:
    explicit Lock(const QString &path);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    int m_fd = -1;
};

} // namespace DefaultsFile
} // namespace qb
