/*
 * Carries out archive jobs through ArchiveCompressor and turns each outcome into a Produced (path,
 * name, notes) or a ConvertError. Both compressing routes end in pack, which writes to a subfolder
 * of the job folder; they differ in the name and format they pass. Extraction unpacks into a
 * folder named after the archive, then uses the visible items to decide whether to return that
 * folder or the single one inside it.
 */
#include "ArchiveRoutes.h"

#include "ArchiveCompressor.h"
#include "Loc.h"
#include "RouteSupport.h"

#include <QDir>
#include <QFileInfo>

namespace qb {
namespace {

const QString archiveOut = QStringLiteral("archive-out");
const QString hoistPrefix = QStringLiteral("hoisted-");

// Hides the junk names and the "._" companion files macOS writes: "._photo.jpg" is dropped, while
// an ordinary dotfile is kept unless it is listed as junk.
bool isVisible(const QString &name)
{
    return !ArchiveCompressor::junkNames().contains(name) && !name.startsWith(QStringLiteral("._"));
}

QStringList visibleItems(const QString &folder)
{
    QStringList visible;
    // Hidden and System entries are asked for on purpose: without them an archive holding just
    // dotfiles or broken links would look empty to extractArchive.
    const auto names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (isVisible(name))
            visible.append(name);
    return visible;
}

ConvertError packingError(const ArchiveError &error)
{
    if (error.isNeedsPassword())
        return ConvertError{LocalizedText{QStringLiteral("File nén có mật khẩu")}};
    return ConvertError{ArchiveCompressor::outputTail(error.liveText())};
}

ConvertResult<Produced> pack(const QStringList &sources, const QString &name, const QString &jobFolder,
                             const ConvertOptions &options, ArchiveFormat format)
{
    const QString folder = QDir(jobFolder).filePath(archiveOut);
    if (!QDir().mkpath(folder))
        return ConvertError{LocalizedText{QStringLiteral("Không tạo được file nén")}};
    ArchiveCompressor::Options archiveOptions;
    archiveOptions.format = format;
    archiveOptions.method = CompressMethod::normal;
    // The compressor borrows this raw pointer, as it does the address of the local notes list;
    // options keeps ownership and must outlive the call.
    archiveOptions.cancel = options.cancel.get();
    QList<LiveText> notes;
    archiveOptions.notes = &notes;
    const auto produced = ArchiveCompressor::create(sources, name, folder, archiveOptions, options.engines);
    if (!produced)
        return packingError(produced.error());
    // Success with no paths counts as a failure too; first() below needs at least one element.
    if (produced.value().isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Không tạo được file nén")}};
    const QString archive = produced.value().first();
    return Produced{archive, QFileInfo(archive).fileName(), notes};
}

} // namespace

ConvertResult<Produced> extractArchive(const QString &source, const QString &jobFolder, const ConvertOptions &options)
{
    const QString base = ArchiveCompressor::baseName(source);
    const QString folder = QDir(jobFolder).filePath(base);
    if (!QDir().mkpath(folder))
        return ConvertError{LocalizedText{QStringLiteral("Không giải nén được file")}};
    QList<LiveText> notes;
    ArchiveCompressor::ExtractSettings settings;
    settings.cancel = options.cancel.get();
    settings.notes = &notes;
    const auto extracted = ArchiveCompressor::extractAskingPassword(source, folder, options.engines, settings);
    if (!extracted) {
        // The asking has already happened inside extractAskingPassword, so this error is final and
        // gets a different text from the one packingError uses.
        if (extracted.error().isNeedsPassword())
            return ConvertError{LocalizedText{QStringLiteral("Mật khẩu không đúng")}};
        return ConvertError{extracted.error().liveText()};
    }

    const QStringList visible = visibleItems(folder);
    if (visible.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("File nén rỗng")}};
    const QFileInfo single(QDir(folder).filePath(visible.first()));
    // "photos" beside "._photos" counts as one item and is hoisted, leaving the junk behind;
    // "photos" beside "readme.txt" returns the whole folder. isDir() follows links, so the link
    // check is needed to keep a lone symlink from being hoisted as if it were a folder.
    if (visible.size() == 1 && single.isDir() && !single.isSymLink()) {
        // The prefix avoids a clash: photos.zip holding "photos" unpacks to job/photos/photos, and
        // job/photos is already taken. The returned name goes without the prefix.
        const QString hoisted = QDir(jobFolder).filePath(hoistPrefix + single.fileName());
        if (!QDir().rename(single.absoluteFilePath(), hoisted))
            return ConvertError{LocalizedText{QStringLiteral("Không giải nén được file")}};
        return Produced{hoisted, single.fileName(), notes};
    }
    return Produced{folder, base, notes};
}

ConvertResult<Produced> compressEach(const QString &source, const QString &jobFolder, const ConvertOptions &options,
                                     ArchiveFormat format)
{
    const QFileInfo info(source);
    // A folder keeps its full name, because the dot in one called "v1.2" starts no extension.
    const QString name = info.isDir() ? info.fileName() : fileBaseName(source);
    return pack({source}, name, jobFolder, options, format);
}

ConvertResult<Produced> zipAllIntoOne(const QStringList &sources, const QString &jobFolder,
                                      const ConvertOptions &options)
{
    // The general name is translated when the job runs, so it follows the interface language of
    // that moment.
    const QString name = sources.size() == 1 ? fileBaseName(sources.first()) : localized(QStringLiteral("Lưu trữ"));
    return pack(sources, name, jobFolder, options, ArchiveFormat::zip);
}

} // namespace qb
