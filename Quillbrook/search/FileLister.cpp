/*
 * Lists a folder, and on request its subfolders, as rows ready to show and match. The walk keeps a
 * queue of paths that starts with the root and grows with the subfolders found, so nearer folders
 * come before deeper ones. For each path readFolder opens a stream, skips hidden names, builds the
 * rows and sorts them. The rows gather in one result until the queue runs out, the caller cancels
 * or the limit is reached.
 */
#include "FileLister.h"

#include "IndexPaths.h"
#include "RowOrdering.h"
#include "SearchKey.h"

#include <QSet>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::FileLister {
namespace {

constexpr qsizetype kHiddenListCap = 256 * 1024;

// An open folder, closed with its stream.
class FolderStream final
{
    Q_DISABLE_COPY_MOVE(FolderStream)
public:
    explicit FolderStream(int fd)
        : m_dir(fd < 0 ? nullptr : fdopendir(fd))
    {
        // On success fdopendir takes over the descriptor and closedir closes it; on failure it is
        // still ours to close.
        if (fd >= 0 && !m_dir)
            ::close(fd);
    }
    ~FolderStream()
    {
        if (m_dir)
            closedir(m_dir);
    }
    DIR *dir() const { return m_dir; }
    // Needs an open stream, so callers check dir() first.
    int fd() const { return dirfd(m_dir); }

private:
    DIR *m_dir;
};

// The root is opened as given (it may be a link the user chose); folders below it are opened
// without following a link, so a folder swapped for a link meanwhile is not walked.
int openListedFolder(const QString &path, bool isRoot)
{
    const QByteArray bytes = pathToBytes(path);
    if (isRoot)
        return openFolder(bytes);
    const auto [parent, name] = openParent(bytes);
    if (parent < 0)
        return -1;
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    return fd;
}

// The names a folder's ".hidden" file lists, one a line.
QSet<QByteArray> hiddenNames(int folder)
{
    QSet<QByteArray> names;
    // O_NONBLOCK keeps the open from hanging when the name belongs to a pipe; the S_ISREG test
    // then turns it away.
    const int fd = ::openat(folder, ".hidden", O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return names;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray text(qMin<qsizetype>(info.st_size, kHiddenListCap), Qt::Uninitialized);
        const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
        // The buffer starts uninitialised, so it is cut to the bytes really read, or to nothing
        // when the read fails.
        text.truncate(got > 0 ? qsizetype(got) : 0);
        for (const QByteArray &line : text.split('\n')) {
            if (!line.isEmpty())
                names.insert(line);
        }
    }
    ::close(fd);
    return names;
}

bool isDirectoryEntry(int folder, const dirent *entry)
{
    // The type from the listing saves a stat for each entry; some file systems leave it unknown. A
    // link counts as no directory either way, so links to folders are listed but not walked, which
    // also rules out endless loops through them.
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info { };
    return ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// For root "/a" the path "/a/b/c" gives "b/c". The prefix ends in a slash, so "/ab" is not taken
// to lie under "/a"; a path outside it falls back to its last component.
QString relativeFolder(const QString &path, const QString &root, const QString &prefix)
{
    if (path == root)
        return {};
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One folder's rows, in listing order; the errno value when it cannot be read, else 0.
int readFolder(const QString &path, bool isRoot, const QString &relativeDir, FileItems &rows)
{
    const FolderStream stream(openListedFolder(path, isRoot));
    if (!stream.dir())
        return errno ? errno : EIO;
    QSet<QByteArray> hidden;
    bool hiddenRead = false;
    while (const dirent *entry = readdir(stream.dir())) {
        const QByteArrayView name(entry->d_name);
        // This drops "." and ".." along with the dot files.
        if (name.startsWith('.'))
            continue;
        // Read at the first visible name, so a folder holding nothing but dot entries never opens
        // the file.
        if (!hiddenRead) {
            hidden = hiddenNames(stream.fd());
            hiddenRead = true;
        }
        if (!hidden.isEmpty() && hidden.contains(name.toByteArray()))
            continue;
        FileItem item;
        item.name = pathFromBytes(name);
        item.id = childPath(path, item.name);
        item.url = fileUrl(item.id);
        item.folded = foldSearchKey(readableName(item.name));
        item.isDirectory = isDirectoryEntry(stream.fd(), entry);
        item.relativeDir = relativeDir;
        item.inCurrentFolder = isRoot;
        rows.append(std::move(item));
    }
    sortForListing(rows);
    return 0;
}

} // namespace

Result list(const QString &root, bool includeSubfolders, qsizetype limit, const std::function<bool()> &isCancelled,
            const std::function<void(const FileItems &)> &onFirstBatch)
{
    const QString rootPath = standardizedPath(root);
    const QString prefix = rootPath == QLatin1String("/") ? rootPath : rootPath + QLatin1Char('/');
    QStringList queue{rootPath};
    Result result;
    // An index is used because the queue grows inside the loop, and an append may move its
    // storage; for the same reason the path is copied out.
    for (qsizetype i = 0; i < queue.size();) {
        // Checked between folders, so a cancel takes effect once the current folder is done and
        // still returns the rows gathered so far.
        if (isCancelled && isCancelled())
            return {std::move(result.items), false, result.rootError};
        const QString folder = queue[i];
        FileItems rows;
        const int error = readFolder(folder, i == 0, relativeFolder(folder, rootPath, prefix), rows);
        // Only the root's failure is reported. A subfolder that cannot be opened simply adds no
        // rows.
        if (i == 0)
            result.rootError = error;
        if (includeSubfolders) {
            for (const FileItem &row : rows) {
                if (row.isDirectory && !row.isPackage)
                    queue.append(row.id);
            }
        }
        result.items.append(std::move(rows));
        // The caller gets the root's own rows before any subfolder is read, even when there are
        // none.
        if (i == 0 && onFirstBatch)
            onFirstBatch(result.items);
        if (!includeSubfolders)
            return result;
        ++i;
        // The limit is tested after whole folders, so it can be passed: with limit 100, 80 rows
        // and then 50 give 130. The result counts as truncated only if folders are still waiting.
        // A listing without subfolders returns earlier and is not limited.
        if (result.items.size() >= limit) {
            result.truncated = i < queue.size();
            return result;
        }
    }
    return result;
}

} // namespace qb::FileLister
