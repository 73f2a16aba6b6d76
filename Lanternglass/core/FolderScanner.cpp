/*
 * Lists a folder tree as preview rows, depth first, with each folder's row directly followed by
 * its contents. scanFolder opens the root and walkFolder reads, sorts and appends one level at a
 * time, calling itself for subfolders. One ScanState passes through the whole walk, so the row
 * limit and the totals cover the tree and not a single level. The path and text helpers here are
 * also used for archive listings.
 */
#include "FolderScanner.h"

#include "ByteCountText.h"
#include "Loc.h"
#include "NameOrder.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb::FolderScanner {
namespace {

// One child of the folder level being read.
struct Entry {
    QString name;
    bool isDir = false;
    qint64 size = 0;
    std::optional<QDateTime> modified;
};

// items refers to the result's own list, so rows land there directly and the result must outlive
// the walk.
struct ScanState {
    QList<PreviewItem> &items;
    const int limit;
    const int maxDepth;
    const NameOrder order;
    bool truncated = false;
    int folderCount = 0;
    int fileCount = 0;
    qint64 totalBytes = 0;
};

QDateTime fromTimespec(const timespec &ts)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, Qt::UTC);
}

// The visible children of an open folder, with their facts read without following links.
std::vector<Entry> readLevel(DIR *dir)
{
    std::vector<Entry> entries;
    const int fd = dirfd(dir);
    while (const dirent *d = readdir(dir)) {
        if (d->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        Entry entry;
        entry.name = QFile::decodeName(d->d_name);
        struct stat st { };
        // If the facts cannot be read, the entry stays in the list as a file of size 0 with no
        // date. A symbolic link counts as a file with the link's own size, so a link to a folder
        // is not entered and cannot cause a loop.
        if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isDir = S_ISDIR(st.st_mode);
            entry.size = entry.isDir ? 0 : qint64(st.st_size);
            entry.modified = fromTimespec(st.st_mtim);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void sortLevel(std::vector<Entry> &entries, const NameOrder &order)
{
    // Each sort key is made once per name, which is cheaper than a full collation in every
    // comparison.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(order.sortKey(entries[i].name), i);
    // Folders come before files, then names in order. The comparison looks up entries by index, so
    // the entries may be moved only after the sort is done.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const bool aDir = entries[a.second].isDir, bDir = entries[b.second].isDir;
        if (aDir != bDir)
            return aDir;
        return a.first.compare(b.first) < 0;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries.swap(sorted);
}

QString childPath(const QString &parent, const QString &name)
{
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

// Lists one level into the state and descends into its folders. Takes ownership of `dirFd`.
void walkFolder(int dirFd, const QString &path, int depth, ScanState &state)
{
    // On success the DIR owns dirFd and closedir closes both; on failure the descriptor is still
    // ours to close.
    DIR *dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    std::vector<Entry> entries = readLevel(dir);
    sortLevel(entries, state.order);
    for (Entry &entry : entries) {
        // Checked before each append, so truncated is set only when a further entry is waiting:
        // with a limit of 2, a folder of two files is complete and one of three is shortened.
        if (state.items.size() >= state.limit) {
            state.truncated = true;
            break;
        }
        PreviewItem item;
        item.name = entry.name;
        // The walk starts from the root's own path, so relativePath holds the full path here, such
        // as "/home/a.txt", and realURL can be built from it.
        item.relativePath = childPath(path, entry.name);
        item.isDirectory = entry.isDir;
        item.size = entry.size;
        item.modified = entry.modified;
        item.depth = depth;
        if (!entry.isDir)
            item.realURL = QUrl::fromLocalFile(item.relativePath);
        state.items.append(item);

        if (!entry.isDir) {
            ++state.fileCount;
            state.totalBytes += entry.size;
            continue;
        }
        ++state.folderCount;
        // The root's children have depth 0. With maxDepth 0 their folders are listed but not
        // entered; with 1, one more level is read.
        if (depth + 1 > state.maxDepth || state.items.size() >= state.limit)
            continue;
        // O_NOFOLLOW: a link swapped in after the listing is not entered either.
        const int child = openat(dirfd(dir), QFile::encodeName(entry.name).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            walkFolder(child, item.relativePath, depth + 1, state);
    }
    closedir(dir);
}

} // namespace

QString archiveEntryPath(QString stored)
{
    // Repeated prefixes go too: "././a" becomes "a". Both "./" and "." become empty, which stands
    // for the archive's top level.
    while (stored.startsWith(QLatin1String("./")))
        stored.remove(0, 2);
    return stored == QLatin1String(".") ? QString() : stored;
}

QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    // Trailing slashes are skipped: for "/a/b//" end stops at 4, the slash is found at 2 and the
    // result is "b". For "/" the component is empty, so the path itself is returned.
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    const QString component = path.mid(slash + 1, end - slash - 1);
    return component.isEmpty() ? path : component;
}

QString summary(const QString &templateText, const QStringList &values)
{
    return localizedFormat(templateText, values);
}

PreviewResult scanFolder(const QUrl &folder, int limit, int maxDepth)
{
    PreviewResult result;
    const QString path = QDir::cleanPath(folder.toLocalFile());
    ScanState state{result.items, limit, maxDepth, NameOrder()};
    // A negative depth or a limit of zero or less reads nothing. That, like a folder that cannot
    // be opened, gives an empty result with zero counts and no error message.
    if (maxDepth >= 0 && limit > 0) {
        // Without O_NOFOLLOW, unlike the subfolders: a root that is itself a link is followed.
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            walkFolder(fd, path, 0, state);
    }

    result.title = lastPathComponent(path);
    result.subtitle = summary(
        QStringLiteral("%@ tệp • %@ thư mục • %@"),
        {QString::number(state.fileCount), QString::number(state.folderCount), byteCountText(state.totalBytes)});
    if (state.truncated)
        result.subtitle += localized(QStringLiteral(" (đã rút gọn)"));
    result.truncated = state.truncated;
    result.sourceURL = folder;
    result.fileCount = state.fileCount;
    result.folderCount = state.folderCount;
    result.totalBytes = state.totalBytes;
    return result;
}

} // namespace qb::FolderScanner
