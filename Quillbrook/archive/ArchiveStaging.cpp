#include "ArchiveStaging.h"

#include "FileMover.h"
#include "FileTree.h"
#include "FreeName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace qb::ArchiveCompressor {
namespace {

bool lstatPath(const QString &path, struct stat *st)
{
    return lstat(QFile::encodeName(path).constData(), st) == 0;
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

QStringList childrenOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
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
        struct stat st {};
        if (lstatPath(path, &st) && S_ISDIR(st.st_mode))
            collectJunk(path, found);
    }
}

// A folder told apart by its device and inode, whatever path leads to it.
using ItemId = std::pair<dev_t, ino_t>;

std::optional<ItemId> itemId(const QString &path)
{
    struct stat st {};
    if (!lstatPath(path, &st))
        return std::nullopt;
    return ItemId { st.st_dev, st.st_ino };
}

// copyClean that skips the folder `leftOut` wherever it turns up in the tree.
ArchiveStatus copyCleanLeavingOut(const QString &source, const QString &target, const std::optional<ItemId> &leftOut)
{
    struct stat st {};
    if (lstatPath(source, &st) && S_ISDIR(st.st_mode)) {
        if (!QDir().mkpath(target))
            return ArchiveError::message(QString::fromLocal8Bit(std::strerror(errno)));
        for (const QString &child : childrenOf(source)) {
            const QString childPath = source + QLatin1Char('/') + child;
            if (isJunkName(child) || (leftOut && itemId(childPath) == leftOut))
                continue;
            const QString name = freeName(target, safeFileName(child));
            const ArchiveStatus copied = copyCleanLeavingOut(childPath, target + QLatin1Char('/') + name, leftOut);
            if (!copied)
                return copied;
        }
        return {};
    }
    const MoveResult copied = copyTree(source, target);
    if (!copied)
        return ArchiveError::message(copied.error());
    return {};
}

} // namespace

const QSet<QString> &junkNames()
{
    static const QSet<QString> names {
        QStringLiteral(".DS_Store"),  QStringLiteral("__MACOSX"),   QStringLiteral(".Spotlight-V100"),
        QStringLiteral(".fseventsd"), QStringLiteral(".Trashes"),   QStringLiteral(".TemporaryItems"),
        QStringLiteral(".DocumentRevisions-V100"),                  QStringLiteral(".apdisk"),
        QStringLiteral("Icon\r"),     QStringLiteral(".localized"), QStringLiteral(".VolumeIcon.icns"),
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
        const QString name = freeName(itemFolder, safeFileName(QFileInfo(source).fileName()));
        const ArchiveStatus copied = copyCleanLeavingOut(source, itemFolder + QLatin1Char('/') + name, stage);
        if (!copied)
            return copied.error();
        names.append(name);
    }
    return names;
}

ArchiveStatus copyClean(const QString &source, const QString &target)
{
    return copyCleanLeavingOut(source, target, std::nullopt);
}

void removeJunk(const QString &folder)
{
    QStringList found;
    collectJunk(folder, found);
    for (const QString &path : found)
        removeTree(path);
}

} // namespace qb::ArchiveCompressor
