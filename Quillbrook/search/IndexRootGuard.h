#pragma once

#include "IndexScanner.h"
#include "LiveText.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace qb {

class DefaultsStore;
class IndexDatabase;

// Decides which indexed roots a run may read, from what was recorded of them when last read.
//
// Nothing is removed on a guess: a root that is missing, cannot be listed, stopped being a mount
// point or is listed empty while it had rows and is not the same folder as when last read keeps
// its rows, and is named. Nor is anything read on a guess: a root that is another folder than when
// last read (a link that now points elsewhere, a folder made anew) is held back (not walked, its
// rows kept, named) until the user adds it again; only a volume mounted on the root itself may
// bring a new identity. Used on the index's work queue only.
class IndexRootGuard final
{
    Q_DISABLE_COPY_MOVE(IndexRootGuard)
public:
    // The roots that were mount points when last read, so an unmounted one is told from an
    // emptied folder.
    static inline const QString mountedRootsKey = QStringLiteral("qs.mountedRoots");
    // Device and inode of every root when last read ("device:inode:path"), so a root emptied on
    // purpose is told from one replaced by another, empty folder.
    static inline const QString rootIdentitiesKey = QStringLiteral("qs.rootIdentities");
    // The device a path lies on; 0 when it cannot be read.
    using DeviceProbe = std::function<quint64(const QString &path)>;

    struct Check {
        QStringList readable;
        QList<LiveText> problems;
        QStringList unreadable; // the roots the problems name
        QStringList trusted; // readable roots that are the same folder as when last read
        QHash<QString, IndexScanner::Identity> identities; // of the readable roots, as checked
    };

    IndexRootGuard(DefaultsStore &defaults, IndexDatabase &db);

    // A root whose device and inode changed since it was last read is held back until it is
    // added again, unless a volume is mounted on it; a rebuild also holds back such a root when
    // it is empty now and had rows.
    Check check(const QStringList &roots, bool rebuilding);
    // Records the mount points and identities of the roots a run read. A root kept back as
    // emptied is not recorded anew, so it stays protected.
    void remember(const QStringList &readable, const QStringList &keptBack);
    // Drops what was recorded of roots no longer indexed, so one added again is read afresh.
    void forgetOutside(const QStringList &roots);
    // Whether the path is a held-back root or lies below one.
    bool isHeldBack(const QString &path) const;
    // Called with the held-back roots whenever they change.
    void setHeldBackHandler(std::function<void(const QStringList &)> handler)
    {
        m_heldBackChanged = std::move(handler);
    }
    // Tests: where mount points are told (stat's device by default).
    void setDeviceProbe(DeviceProbe probe) { m_deviceProbe = std::move(probe); }

private:
    void setHeldBack(const QStringList &roots);
    QString rootIdentity(const QString &root) const;
    void rememberIdentities(const QStringList &roots, const QStringList &keptBack);
    void rememberMountPoints(const QStringList &roots);
    bool isMountPoint(const QString &root) const;
    bool isVolumeMountedOn(const QString &root) const;

    DefaultsStore &m_defaults;
    IndexDatabase &m_db;
    DeviceProbe m_deviceProbe;
    QStringList m_heldBack; // the roots the last run could not read
    std::function<void(const QStringList &)> m_heldBackChanged;
};

} // namespace qb
