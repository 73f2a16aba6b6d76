/*
 * Unpacks a DMG in up to two 7-Zip passes through a scratch folder, then hands the result to
 * moveContents with a filter for housekeeping names. Images carrying an encryption marker are
 * turned away before any tool runs. A failed pass returns before the move, so it leaves the
 * destination without items from the image. The scratch folder sits in the job's work folder, or
 * near the destination when there is no job, and is removed on each return after it is obtained.
 */
#include "ArchiveCompressor.h"

#include "ArchiveTree.h"
#include "FileMover.h"
#include "Loc.h"
#include "RawNames.h"
#include "ToolFailureText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Disk images cannot be mounted here; 7-Zip reads unencrypted ones (the image, then the
// volume inside it) and the volume's top-level items are moved out.
namespace qb::ArchiveCompressor {
namespace {

// The marker stands in the first eight bytes or, in the other layout, reversed by halves in the
// last eight. A file that cannot be opened counts as unencrypted, so its failure comes from the
// 7-Zip pass instead.
bool isEncryptedImage(const QString &image)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.read(8) == "encrcdsa")
        return true;
    // The size test keeps the seek offset from going negative on a file shorter than the marker.
    return file.size() >= 8 && file.seek(file.size() - 8) && file.read(8) == "cdsaencr";
}

bool isSkippedVolumeItem(const QString &name)
{
    // The carriage return is part of the folder name HFS+ uses; without it the comparison would
    // miss.
    return isJunkName(name) || name == QLatin1String(".background")
        || name == QLatin1String(".HFS+ Private Directory Data\r") || name == QLatin1String("[HFS+ Private Data]");
}

ArchiveStatus sevenZipExtract(const QString &sevenZip, const QString &file, const QString &into,
                              const ExtractionJob *job)
{
    // -y answers prompts that would otherwise wait for input, and -bso0 and -bsp0 silence normal
    // output and progress. The folder must be glued to -o, as 7-Zip takes no space there.
    const ArchiveResult<QString> result = runTool(sevenZip,
                                                  {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bso0"),
                                                   QStringLiteral("-bsp0"), QStringLiteral("-o") + into, file},
                                                  {}, job ? job->environment() : QList<QPair<QString, QString>>(),
                                                  std::nullopt, job ? job->limits() : ToolLimits());
    if (!result)
        return result.error();
    return {};
}

// The file system partition 7-Zip left when it took the image apart, if any.
QString volumePartition(const QString &folder)
{
    QString best;
    qint64 bestSize = -1;
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : items) {
        const QString name = item.fileName().toLower();
        const bool partition = name.endsWith(QLatin1String(".hfs")) || name.endsWith(QLatin1String(".hfsx"))
            || name.endsWith(QLatin1String(".apfs")) || name.contains(QLatin1String("apple_hfs"));
        // The largest match wins: of partitions of 10 MB and 900 MB the second is taken. Starting
        // from -1 lets even an empty file be chosen, and equal sizes keep the first one listed.
        if (partition && item.size() > bestSize) {
            best = item.absoluteFilePath();
            bestSize = item.size();
        }
    }
    return best;
}

} // namespace

ArchiveStatus extractDMG(const QString &image, const QString &destination, const std::optional<QString> &password,
                         const EngineSet &engines, const ExtractionJob *job)
{
    const ArchiveError cannotOpen = ArchiveError::message(LocalizedText{QStringLiteral("Không mở được file DMG")});
    if (isEncryptedImage(image))
        return cannotOpen; // no tool here decrypts a disk image, so a password would not help
    if (engines.sevenZip.isEmpty())
        return ArchiveError::message(
            LocalizedText{QStringLiteral("Cần cài thêm công cụ: %@"), {QStringLiteral("sudo apt install 7zip")}});
    // Inside the job when there is one, so the tools' confinement covers it too.
    const std::optional<QString> raw = job
        ? std::optional<QString>(job->work() + QStringLiteral("/dmg"))
        : makeJobFolderNear(QDir::cleanPath(destination), QStringLiteral("Quillbrook-dmg-"));
    // With a job the path has merely been put together so far, so the folder is made here.
    if (!raw || (job && !QDir().mkpath(*raw)))
        return cannotOpen;
    struct Cleanup {
        QString path;
        ~Cleanup() { removeTree(path); }
    } cleanup{*raw};

    if (const ArchiveStatus opened = sevenZipExtract(engines.sevenZip, image, *raw, job); !opened) {
        // The password goes to no tool; the error just records whether one was given.
        if (isPasswordError(opened.error().text()))
            return ArchiveError::needsPassword(password.has_value());
        return ArchiveError::message(shownFailure(opened.error(), cannotOpen.liveText()));
    }
    QString volume = *raw;
    if (const QString partition = volumePartition(*raw); !partition.isEmpty()) {
        // A separate subfolder keeps the volume's items apart from the other pieces of the image,
        // which would otherwise be moved out too. Without a partition file, the first pass's
        // output is delivered itself.
        volume = *raw + QStringLiteral("/.volume");
        if (!sevenZipExtract(engines.sevenZip, partition, volume, job))
            return cannotOpen;
    }
    // A name that is not valid UTF-8 never matches the filter, and is not converted for the
    // comparison.
    return moveContents(volume, destination, [](const QByteArray &name) {
        return isValidUtf8(name) && isSkippedVolumeItem(QString::fromUtf8(name));
    });
}

} // namespace qb::ArchiveCompressor
