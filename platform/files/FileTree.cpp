#include "FileTree.h"

#include "UniqueFd.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qb {
namespace {

using Descriptor = UniqueFd;

// A folder told apart by its device and inode, whatever path leads to it.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

std::optional<Identity> identityOf(int fd)
{
    struct stat st { };
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

bool gone(int result)
{
    return result == 0 || errno == ENOENT;
}

// Opens the subfolder `name` of `parent`, never through a link. A tool may have left the folder
// without the owner's read, write or search right (mode 0644 or 0000); the owner gets them back
// first, or nothing inside could be listed or removed.
Descriptor openSubfolder(int parent, const char *name)
{
    struct stat st { };
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(parent, name, (st.st_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW);
    return Descriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

struct Listing {
    std::vector<QByteArray> folders;
    std::vector<QByteArray> others; // files, links, anything that is not a folder
    bool complete = true;
};

Listing listFolder(int folder)
{
    Listing listing;
    // A descriptor of its own, so the listing starts at the first entry whoever read before.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        listing.complete = false;
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            listing.complete = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st { };
            isFolder = fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        (isFolder ? listing.folders : listing.others).push_back(name);
    }
    closedir(dir);
    return listing;
}

// Removes everything inside the folder open at `top`. Only one folder is open at a time: the
// walk climbs back through "..", checked against the folder it came from, so a tree of any
// depth needs neither paths longer than PATH_MAX nor a descriptor per level.
bool removeContents(Descriptor top)
{
    struct Level {
        QByteArray name; // in the folder above
        Identity identity;
        std::vector<QByteArray> folders; // still to remove
    };
    bool complete = true;
    std::vector<Level> levels;
    Descriptor current = std::move(top);

    const auto enter = [&](QByteArray name) -> bool {
        const std::optional<Identity> identity = identityOf(current.get());
        if (!identity)
            return false;
        Listing listing = listFolder(current.get());
        complete = complete && listing.complete;
        for (const QByteArray &other : listing.others)
            complete = gone(unlinkat(current.get(), other.constData(), 0)) && complete;
        levels.push_back(Level{std::move(name), *identity, std::move(listing.folders)});
        return true;
    };

    if (!enter({}))
        return false;
    for (;;) {
        Level &level = levels.back();
        if (!level.folders.empty()) {
            QByteArray name = std::move(level.folders.back());
            level.folders.pop_back();
            Descriptor child = openSubfolder(current.get(), name.constData());
            if (!child.valid()) {
                complete = complete && errno == ENOENT;
                continue;
            }
            current = std::move(child);
            if (!enter(std::move(name)))
                return false;
            continue;
        }
        if (levels.size() == 1)
            return complete;
        const QByteArray name = std::move(level.name);
        levels.pop_back();
        Descriptor parent(openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid() || identityOf(parent.get()) != levels.back().identity)
            return false; // the tree was moved meanwhile: stop rather than remove elsewhere
        current = std::move(parent);
        complete = gone(unlinkat(current.get(), name.constData(), AT_REMOVEDIR)) && complete;
    }
}

bool removeEntry(int parent, const QByteArray &name)
{
    struct stat st { };
    if (fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return gone(unlinkat(parent, name.constData(), 0));
    Descriptor folder = openSubfolder(parent, name.constData());
    if (!folder.valid())
        return errno == ENOENT;
    removeContents(std::move(folder));
    return gone(unlinkat(parent, name.constData(), AT_REMOVEDIR));
}

} // namespace

bool itemExists(const QString &path)
{
    struct stat st { };
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool removeTree(const QString &path)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray name = native.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const QByteArray parentPath = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    const Descriptor parent(open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return errno == ENOENT || errno == ENOTDIR;
    return removeEntry(parent.get(), name);
}

bool emptyFolder(const QString &folder)
{
    Descriptor fd(open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    return removeContents(std::move(fd));
}

} // namespace qb
