/*
 * Copies, moves and zips files on disk, taking paths in and giving results back as values, with no
 * state kept between calls. transfer() handles its sources one by one and goes on after a failure.
 * makeZipAt() picks a free archive name and lets makeZip() do one complete try, first in the
 * destination and then on the desktop.
 */
#include "ShelfJobs.h"

#include "ArchiveCompressor.h"
#include "FileMover.h"
#include "FileTree.h"
#include "FreeName.h"
#include "Localized.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace qb::ShelfJobs {
namespace {

// canonicalFilePath() resolves links but is empty for a path that does not exist; then the path is
// only tidied as text.
QString clean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// A folder handed into itself would be copied without end, or refused by the kernel halfway.
bool isInside(const QString &folder, const QString &source)
{
    if (!QFileInfo(source).isDir() || QFileInfo(source).isSymLink())
        return false;
    // Both sides are resolved first, so a folder reached through a link is still recognised as the
    // same one.
    const QString inner = clean(folder);
    const QString outer = clean(source);
    // The added slash keeps "/a/bc" from passing as a subfolder of "/a/b".
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

// Without cleanPath() a trailing slash, as in "/a/b/", would give an empty name.
QString nameOf(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

} // namespace

TransferResult transfer(const QList<QPair<QUuid, QString>> &sources, const QString &folder, bool move)
{
    TransferResult result;
    for (const auto &[id, source] : sources) {
        if (isInside(folder, source)) {
            ++result.failures;
            continue;
        }
        // The name is asked for item by item, once the earlier ones are in place, so two sources
        // called "a.txt" do not claim the same target.
        const QString target = QDir(folder).filePath(freeName(folder, nameOf(source)));
        const MoveResult done = move ? moveNoReplace(source, target) : copyTree(source, target);
        if (done)
            result.done.append({id, target});
        else
            ++result.failures;
    }
    return result;
}

QString zipDestination(const QList<ShelfItem> &items, const QString &desktop)
{
    if (items.isEmpty())
        return desktop;
    // Items "/a/x" and "/a/y" give "/a"; adding "/b/z" sends the archive to the desktop.
    const QString folder = QFileInfo(QDir::cleanPath(items.first().path())).absolutePath();
    for (const ShelfItem &item : items) {
        if (item.isTemporary || QFileInfo(QDir::cleanPath(item.path())).absolutePath() != folder)
            return desktop;
    }
    return folder;
}

QString zipBaseName(const QList<ShelfItem> &items)
{
    if (items.size() != 1)
        return localized(QStringLiteral("Lưu trữ"));
    const ShelfItem &item = items.first();
    const QString name = nameOf(item.path());
    if (item.isDirectory)
        return name;
    // Only the last extension goes: "photo.tar.gz" becomes "photo.tar". A dot in first place does
    // not count, so ".profile" keeps its whole name.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool makeZip(const ZipRequest &request, const QString &archive)
{
    // The UUID keeps the staging of jobs running at the same time apart.
    const QString job
        = QDir(request.staging).filePath(QStringLiteral("zip-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Being a lambda, it can return early at any step and still reach the removeTree() below.
    auto attempt = [&]() -> bool {
        if (request.staging.isEmpty() || !QDir().mkpath(job))
            return false;
        QStringList sources = request.sources;
        // A single source is packed from where it lies. Several are first copied under "wrap",
        // where freeName() separates equal names from different folders, so staging needs room for
        // those copies as well as for the archive.
        if (sources.size() >= 2) {
            const QString wrap = job + QStringLiteral("/wrap/") + request.baseName;
            if (!QDir().mkpath(wrap))
                return false;
            for (const QString &source : request.sources) {
                if (!copyTree(source, QDir(wrap).filePath(freeName(wrap, nameOf(source)))))
                    return false;
            }
            sources = {wrap};
        }
        const QString out = job + QStringLiteral("/out");
        if (!QDir().mkpath(out))
            return false;
        ArchiveCompressor::Options options;
        options.format = ArchiveFormat::zip;
        options.method = CompressMethod::normal;
        const ArchiveResult<QStringList> made
            = ArchiveCompressor::create(sources, request.baseName, out, options, request.engines);
        if (!made || made.value().isEmpty())
            return false;
        // The archive takes its final name only when it is finished. If that move fails, the whole
        // try counts as failed.
        return bool(moveNoReplace(made.value().first(), archive));
    };
    const bool ok = attempt();
    removeTree(job);
    return ok;
}

std::optional<QString> makeZipAt(const ZipRequest &request)
{
    const QString name = request.baseName + QStringLiteral(".zip");
    QString archive = QDir(request.destination).filePath(freeName(request.destination, name));
    if (makeZip(request, archive))
        return archive;
    // A second try in the same folder would gain nothing; cleaning both paths lets different
    // spellings of one folder match.
    if (clean(request.destination) == clean(request.desktop))
        return std::nullopt;
    QDir().mkpath(request.desktop);
    // The free name is looked up again, as the one found for the destination may be taken here.
    archive = QDir(request.desktop).filePath(freeName(request.desktop, name));
    if (makeZip(request, archive))
        return archive;
    return std::nullopt;
}

} // namespace qb::ShelfJobs
