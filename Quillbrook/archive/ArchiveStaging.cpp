#include "ArchiveStaging.h"

#include "FreeName.h"

#include "ArchiveTree.h"
#include "FileMover.h"
#include "RawNames.h"
#include "TreeCopier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace qb::ArchiveCompressor {
namespace {

bool lstatPath(const QString &path, struct stat *st)
{
    return lstat(bytesOfName(path).constData(), st) == 0;
}

bool isReplacedMark(const QString &grapheme)
{
    if (grapheme == QLatin1String("\r\n"))
        return true;
    if (grapheme.size() != 1)
        return false;
    const char16_t c = grapheme[0].unicode();
    return c < 0x20 || QStringView(u"\\/:*?\"<>|").contains(QChar(c));
}

// The names in a folder as RawNames.h carries them.
QStringList childrenOf(const QString &folder)
{
    QStringList names;
    for (const QByteArray &name : folderNames(folder))
        names.append(nameFromBytes(name));
    return names;
}

void collectJunk(const QString &folder, QStringList &found)
{
    for (const QString &name : childrenOf(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        const bool junk = isJunkName(name);
        if (junk)
            found.append(path);
        if (name == QLatin1String("__MACOSX"))
            continue;
        struct stat st { };
        if (lstatPath(path, &st) && S_ISDIR(st.st_mode))
            collectJunk(path, found);
    }
}

// A folder told apart by its device and inode, whatever path leads to it.
using ItemId = std::pair<quint64, quint64>;

std::optional<ItemId> itemId(const QString &path)
{
    struct stat st { };
    if (!lstatPath(path, &st))
        return std::nullopt;
    return ItemId{quint64(st.st_dev), quint64(st.st_ino)};
}

// copyClean that skips the folder `leftOut` wherever it turns up in the tree. Names keep their
// bytes (those that are not UTF-8 too), with only the marks other systems refuse replaced.
// The stage is only read by the tools, so its files are hard links to the sources where the
// file system allows (no data copied, times and modes kept as they are).
ArchiveStatus copyCleanLeavingOut(const QString &source, const QString &target, const std::optional<ItemId> &leftOut,
                                  bool linkFiles)
{
    const ChildNamer namer = [&](int targetFolder, const CopiedItem &child) -> std::optional<QByteArray> {
        const QString name = nameFromBytes(child.name);
        if (isJunkName(name) || (leftOut && ItemId{child.device, child.inode} == *leftOut))
            return std::nullopt;
        return freeNameAt(targetFolder, bytesOfName(safeFileName(name)));
    };
    return copyTreeBytes(source, target, namer, linkFiles);
}

// Whether safeFileName keeps the name as it is. Without a mark to replace (or a byte that is not
// UTF-8) the grapheme walk changes nothing, so composition and the ending decide it.
bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    bool ascii = true;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.isSurrogate() || QStringView(u"\\/:*?\"<>|").contains(c))
            return safeFileName(name) == name;
        ascii = ascii && c.unicode() < 0x7f;
    }
    return ascii || name.normalized(QString::NormalizationForm_C) == name;
}

// Adds the sizes of the regular files it meets to `bytes`.
bool isCleanItem(const QString &path, const QString &name, qint64 &bytes)
{
    if (isJunkName(name) || !isSafeName(name))
        return false;
    struct stat st { };
    if (!lstatPath(path, &st))
        return false;
    if (S_ISREG(st.st_mode))
        bytes += st.st_size;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return true;
    if (!S_ISDIR(st.st_mode))
        return false; // special files are left out of a stage
    for (const QString &child : childrenOf(path)) {
        if (!isCleanItem(path + QLatin1Char('/') + child, child, bytes))
            return false;
    }
    return true;
}

bool isSpecialFile(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

void collectSpecial(const QString &path, const QString &shown, QStringList &found)
{
    struct stat st { };
    if (!lstatPath(path, &st))
        return;
    if (isSpecialFile(st.st_mode)) {
        found.append(shown);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    for (const QString &child : childrenOf(path)) {
        if (!isJunkName(child))
            collectSpecial(path + QLatin1Char('/') + child, shown + QLatin1Char('/') + child, found);
    }
}

void removeItem(const QString &path)
{
    removeTree(path);
}

} // namespace

const QSet<QString> &junkNames()
{
    static const QSet<QString> names{
        QStringLiteral(".DS_Store"),
        QStringLiteral("__MACOSX"),
        QStringLiteral(".Spotlight-V100"),
        QStringLiteral(".fseventsd"),
        QStringLiteral(".Trashes"),
        QStringLiteral(".TemporaryItems"),
        QStringLiteral(".DocumentRevisions-V100"),
        QStringLiteral(".apdisk"),
        QStringLiteral("Icon\r"),
        QStringLiteral(".localized"),
        QStringLiteral(".VolumeIcon.icns"),
        QStringLiteral(".com.apple.timemachine.donotpresent"),
    };
    return names;
}

bool isJunkName(const QString &name)
{
    return name.startsWith(QLatin1String("._")) || junkNames().contains(name);
}

QString safeFileName(const QString &name)
{
    const QString composed = name.normalized(QString::NormalizationForm_C);
    QString out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, composed);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const QString grapheme = composed.mid(start, finder.position() - start);
        out += isReplacedMark(grapheme) ? QStringLiteral("_") : grapheme;
        start = finder.position();
    }
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString toolArgumentName(const QString &stagedName)
{
    if (stagedName.startsWith(QLatin1Char('-')) || stagedName.startsWith(QLatin1Char('@')))
        return QStringLiteral("./") + stagedName;
    return stagedName;
}

ArchiveResult<QString> makeStage(const QString &nearPath)
{
    const std::optional<QString> stage = makeJobFolderNear(nearPath, QStringLiteral("Quillbrook-stage-"));
    if (!stage)
        return ArchiveError::message(QString::fromLocal8Bit(std::strerror(EACCES)));
    if (!QDir().mkpath(itemFolder(*stage))) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeTree(*stage);
        return ArchiveError::message(reason);
    }
    return *stage;
}

ArchiveResult<QStringList> stageItems(const QStringList &sources, const QString &itemFolder)
{
    // The stage may lie inside a chosen folder (beside a source picked from within it).
    const std::optional<ItemId> stage = itemId(QFileInfo(itemFolder).absolutePath());
    QStringList names;
    for (const QString &source : sources) {
        const QString name
            = freeName(itemFolder, safeFileName(source.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty)));
        const ArchiveStatus copied = copyCleanLeavingOut(source, itemFolder + QLatin1Char('/') + name, stage, true);
        if (!copied)
            return copied.error();
        names.append(name);
    }
    return names;
}

ArchiveStatus copyClean(const QString &source, const QString &target)
{
    return copyCleanLeavingOut(source, target, std::nullopt, false);
}

bool isStagedAsItIs(const QString &source, qint64 *bytes)
{
    const QString name = source.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    qint64 counted = 0;
    const bool clean = !name.isEmpty() && isCleanItem(source, name, counted);
    if (bytes)
        *bytes += counted;
    return clean;
}

QStringList specialFilesAmong(const QStringList &sources)
{
    QStringList found;
    for (const QString &source : sources)
        collectSpecial(source, source.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty), found);
    return found;
}

void removeJunk(const QString &folder)
{
    QStringList found;
    collectJunk(folder, found);
    for (const QString &path : found)
        removeItem(path);
}

} // namespace qb::ArchiveCompressor
