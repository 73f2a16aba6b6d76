#include "IndexRootGuard.h"

#include "DefaultsStore.h"
#include "IndexDatabase.h"
#include "IndexPaths.h"
#include "Loc.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

// The path of a "device:inode:path" entry.
QString identifiedPath(const QString &entry)
{
    const qsizetype first = entry.indexOf(QLatin1Char(':'));
    const qsizetype second = first < 0 ? -1 : entry.indexOf(QLatin1Char(':'), first + 1);
    return second < 0 ? QString() : entry.mid(second + 1);
}

// The "device:inode" recorded for the root; empty when none is.
QString recordedIdentity(const QStringList &known, const QString &root)
{
    for (const QString &entry : known) {
        if (identifiedPath(entry) == root)
            return entry.left(entry.size() - root.size() - 1);
    }
    return {};
}

bool isEmptyFolder(const QString &path)
{
    const int fd = openFolder(pathToBytes(path));
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool empty = true;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))) {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

} // namespace

IndexRootGuard::IndexRootGuard(DefaultsStore &defaults, IndexDatabase &db)
    : m_defaults(defaults)
    , m_db(db)
{ }

IndexRootGuard::Check IndexRootGuard::check(const QStringList &roots, bool rebuilding)
{
    const QStringList mounted = m_defaults.stringList(mountedRootsKey).value_or(QStringList());
    const QStringList known = m_defaults.stringList(rootIdentitiesKey).value_or(QStringList());
    Check check;
    for (const QString &root : roots) {
        const QByteArray bytes = pathToBytes(root);
        struct stat st { };
        LocalizedText problem;
        const QString recorded = recordedIdentity(known, root);
        const QString current = rootIdentity(root);
        const bool replaced = !recorded.isEmpty() && !current.isEmpty() && recorded != current;
        const bool found = ::stat(bytes.constData(), &st) == 0;
        if (!found && (errno == ENOENT || errno == ENOTDIR)) {
            problem = {QStringLiteral("không tìm thấy %@"), {root}};
        } else if (mounted.contains(root) && !isMountPoint(root)) {
            // What is left is the empty folder the volume was mounted on, or what it hid.
            problem = {QStringLiteral("không đọc được %@"), {root}};
        } else if (replaced && !isVolumeMountedOn(root)) {
            // Another folder, or a link to one, stands where the indexed one was: walking it
            // would index a place the user never chose under this root's name.
            problem = {QStringLiteral("%@ đã bị thay bằng thư mục khác, hãy thêm lại thư mục để lập chỉ mục"), {root}};
        } else if (S_ISDIR(st.st_mode) && ::access(bytes.constData(), R_OK | X_OK) != 0) {
            problem = {QStringLiteral("không đọc được %@"), {root}};
        } else if (rebuilding && replaced && isEmptyFolder(root) && m_db.hasChildren(root)) {
            // A rebuild writes only what it reads, so an empty volume mounted over a root that
            // had rows is told here, as the sync tells it from those rows.
            problem = {QStringLiteral("không đọc được %@"), {root}};
        }
        if (!problem.vietnamese.isEmpty()) {
            check.problems.append(problem);
            check.unreadable.append(root);
            continue;
        }
        check.readable.append(root);
        if (found)
            check.identities.insert(root, {quint64(st.st_dev), quint64(st.st_ino)});
        if (!recorded.isEmpty() && !replaced)
            check.trusted.append(root);
    }
    QStringList heldBack = m_heldBack;
    for (const QString &root : roots)
        heldBack.removeAll(root);
    setHeldBack(heldBack + check.unreadable);
    return check;
}

void IndexRootGuard::setHeldBack(const QStringList &roots)
{
    if (roots == m_heldBack)
        return;
    m_heldBack = roots;
    if (m_heldBackChanged)
        m_heldBackChanged(roots);
}

bool IndexRootGuard::isHeldBack(const QString &path) const
{
    return std::any_of(m_heldBack.cbegin(), m_heldBack.cend(),
                       [&path](const QString &root) { return isBelowOrSame(path, root); });
}

void IndexRootGuard::remember(const QStringList &readable, const QStringList &keptBack)
{
    rememberMountPoints(readable);
    rememberIdentities(readable, keptBack);
}

QString IndexRootGuard::rootIdentity(const QString &root) const
{
    struct stat st;
    if (::stat(pathToBytes(root).constData(), &st) != 0)
        return {};
    const quint64 device = m_deviceProbe ? m_deviceProbe(root) : quint64(st.st_dev);
    return QStringLiteral("%1:%2").arg(device).arg(quint64(st.st_ino));
}

// Records what the roots are now. A root kept back as emptied is not recorded anew, so it stays
// protected; one never recorded is recorded as it is.
void IndexRootGuard::rememberIdentities(const QStringList &roots, const QStringList &keptBack)
{
    QStringList known = m_defaults.stringList(rootIdentitiesKey).value_or(QStringList());
    const QStringList before = known;
    for (const QString &root : roots) {
        const QString suffix = QLatin1Char(':') + root;
        const auto recorded = std::find_if(known.cbegin(), known.cend(),
                                           [&](const QString &entry) { return identifiedPath(entry) == root; });
        if (keptBack.contains(root) && recorded != known.cend())
            continue;
        if (recorded != known.cend())
            known.removeAt(recorded - known.cbegin());
        const QString identity = rootIdentity(root);
        if (!identity.isEmpty())
            known.append(identity + suffix);
    }
    if (known != before)
        m_defaults.setStringList(rootIdentitiesKey, known);
}

bool IndexRootGuard::isMountPoint(const QString &root) const
{
    const DeviceProbe probe = m_deviceProbe ? m_deviceProbe : [](const QString &path) -> quint64 {
        struct stat st;
        return ::stat(pathToBytes(path).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
    };
    const QString parent = QFileInfo(root).path();
    if (parent == root)
        return false;
    const quint64 own = probe(root);
    return own != 0 && own != probe(parent);
}

void IndexRootGuard::forgetOutside(const QStringList &roots)
{
    for (const QString &key : {rootIdentitiesKey, mountedRootsKey}) {
        QStringList entries = m_defaults.stringList(key).value_or(QStringList());
        const qsizetype before = entries.size();
        entries.removeIf([&](const QString &entry) {
            return !roots.contains(key == rootIdentitiesKey ? identifiedPath(entry) : entry);
        });
        if (entries.size() != before)
            m_defaults.setStringList(key, entries);
    }
    QStringList heldBack = m_heldBack;
    heldBack.removeIf([&roots](const QString &root) { return !roots.contains(root); });
    setHeldBack(heldBack);
}

// A volume mounted on the root itself (not reached through a link) gets a new identity with every
// mount, so a changed identity alone does not make it another folder.
bool IndexRootGuard::isVolumeMountedOn(const QString &root) const
{
    struct stat st;
    return ::lstat(pathToBytes(root).constData(), &st) == 0 && S_ISDIR(st.st_mode) && isMountPoint(root);
}

void IndexRootGuard::rememberMountPoints(const QStringList &roots)
{
    QStringList mounted = m_defaults.stringList(mountedRootsKey).value_or(QStringList());
    const QStringList before = mounted;
    for (const QString &root : roots) {
        mounted.removeAll(root);
        if (isMountPoint(root))
            mounted.append(root);
    }
    if (mounted != before)
        m_defaults.setStringList(mountedRootsKey, mounted);
}

} // namespace qb
