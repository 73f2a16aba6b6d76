/*
 * Gives each running program a cache folder of its own, guarded by a locked file, and deletes
 * those left by programs that have ended. folder() calls open() when none is held; open() takes
 * the lock, records the folder and sweeps its neighbours, and close() undoes this. m_folder and
 * m_lock are set and cleared together, so an empty m_folder means no lock is held. The kernel
 * drops an flock when its holder ends, even by a crash, and the sweep relies on that.
 */
#include "ShelfCache.h"

#include "AppPaths.h"
#include "FileTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <fcntl.h>
#include <sys/file.h>

namespace qb {
namespace {

const QString kLockSuffix = QStringLiteral(".lock");

// O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock after
// this program ends. O_NOFOLLOW makes a symbolic link in the lock's place fail to open.
UniqueFd openLock(const QString &path, int flags)
{
    return UniqueFd(::open(QFile::encodeName(path).constData(), flags | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600));
}

bool holdExclusive(const UniqueFd &fd)
{
    return fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

} // namespace

QString ShelfCache::root()
{
    return AppPaths::caches() + QStringLiteral("/Quillbrook/DropShelf");
}

void ShelfCache::open()
{
    close();
    const QString base = root();
    QDir().mkpath(base);
    const QString name = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The lock is held before it gets its name, so no other program ever sees it free.
    const QString pending = base + QStringLiteral("/.") + name + kLockSuffix;
    UniqueFd lock = openLock(pending, O_CREAT | O_EXCL);
    // An flock belongs to the open file, not its name, so it survives the rename. On failure
    // m_folder stays empty and the next folder() call tries again.
    if (!holdExclusive(lock) || !QFile::rename(pending, base + QLatin1Char('/') + name + kLockSuffix)) {
        QFile::remove(pending);
        return;
    }
    m_lock = std::move(lock);
    m_folder = base + QLatin1Char('/') + name;
    removeAbandoned(name);
}

void ShelfCache::close()
{
    if (m_folder.isEmpty())
        return;
    // The folder goes before its lock, so no other program's sweep can take it for abandoned while
    // it is being deleted.
    removeTree(m_folder);
    QFile::remove(m_folder + kLockSuffix);
    m_lock = UniqueFd();
    m_folder.clear();
}

QString ShelfCache::folder()
{
    if (m_folder.isEmpty())
        open();
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return {};
    return m_folder;
}

void ShelfCache::removeAbandoned(const QString &keep)
{
    const QDir dir(root());
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // "42-ab" and "42-ab.lock" both lead to the stem "42-ab", so a lock file left without its
        // folder is cleared too.
        const QString stem = name.endsWith(kLockSuffix) ? name.chopped(kLockSuffix.size()) : name;
        if (stem == keep || name.startsWith(QLatin1Char('.')))
            continue;
        // A lock nobody holds belongs to a program that has ended.
        UniqueFd lock = openLock(dir.filePath(stem + kLockSuffix), 0);
        if (lock.valid() && !holdExclusive(lock))
            continue;
        // A lock file that exists but cannot be opened tells nothing about its owner, so its
        // folder is kept. A folder with no lock file at all is removed.
        if (!lock.valid() && QFile::exists(dir.filePath(stem + kLockSuffix)))
            continue;
        removeTree(dir.filePath(stem));
        if (lock.valid())
            QFile::remove(dir.filePath(stem + kLockSuffix));
    }
}

} // namespace qb
