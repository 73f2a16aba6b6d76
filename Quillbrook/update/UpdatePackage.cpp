/*
 * Turns a downloaded archive into a program folder and decides whether that program may replace
 * the running one. verifyAndUnpack() checks the signature, extracts and ends in
 * findProgramFolder(). The caller then passes a program path to programVersion() and that answer
 * to checkVersion(). The functions keep no state between calls, so keeping this order is up to the
 * caller.
 */
#include "UpdatePackage.h"

#include "ArchiveCompressor.h"
#include "InstallLocation.h"
#include "Loc.h"
#include "Manifest.h"
#include "ProcessRunner.h"
#include "UpdateSignature.h"
#include "VersionRules.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace qb::UpdatePackage {
namespace {

// lstat() does not follow a link at the end of the path, so a symbolic link fails the regular-file
// test even when its target is a program. The owner's execute bit must be set: mode 0755 passes,
// 0644 does not.
bool isExecutableFile(const QString &path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

} // namespace

UpdateResult<QString> findProgramFolder(const QString &unpacked)
{
    // Hidden folders count too, and sorting by name makes the choice repeatable when several would
    // fit.
    const QStringList names = QDir(unpacked).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString folder = unpacked + QLatin1Char('/') + name;
        // The directory listing also returns links to directories, so they are ruled out here;
        // otherwise the result could lie outside the unpacked folder.
        if (!QFileInfo(folder).isSymLink()
            && isExecutableFile(folder + QLatin1Char('/') + InstallLocation::kProgramPath))
            return folder;
    }
    return updateError(
        localized(QStringLiteral("Trong gói cập nhật không có chương trình Quillbrook (bin/Quillbrook).")));
}

UpdateResult<QString> programVersion(const QString &program, const QString &scratch)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = {QStringLiteral("--version")};
    request.workingDirectory = scratch;
    // Temporary files go to the scratch folder, and the offscreen platform lets a Qt program start
    // without a display.
    request.environment
        = {{QStringLiteral("TMPDIR"), scratch}, {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}};
    request.output = ProcessOutput::separate;
    // A program that floods its output or hangs must not stall the update, so the output is capped
    // at 4096 and the run at 20 seconds.
    request.outputCap = 4096;
    request.timeout = std::chrono::seconds(20);
    request.writableFolders = {scratch};
    const ProcessResult result = runProcess(request);
    // The line break after the printed version has to go first, since the version grammar accepts
    // no white space.
    const QString version = Manifest::normalizeVersion(QString::fromUtf8(result.output).trimmed());
    // Both conditions are needed: a run that fails is refused even if it printed a good version,
    // and so is a clean run that printed something else.
    if (!result.succeeded() || !isWellFormedVersion(version))
        return updateError(localized(QStringLiteral("Không đọc được phiên bản của chương trình trong gói cập nhật.")));
    return version;
}

UpdateStatus checkVersion(const QString &found, const ReleaseInfo &offered, const QString &running)
{
    // This compares text, not numbers: "1.4" and "1.4.0" differ here although isNewerVersion()
    // ranks them equal.
    if (found != offered.version)
        return updateError(localizedFormat(QStringLiteral("Gói tải về là bản %@, không phải bản %@ được mời cài."),
                                           {found, offered.version}));
    // A package that matches its offer can still be old. With 1.5.0 running, an offered and
    // delivered 1.4.0 stops here, as would 1.5.0 itself.
    if (!isNewerVersion(found, running))
        return updateError(
            localizedFormat(QStringLiteral("Gói tải về (bản %@) không mới hơn bản đang dùng (%@)."), {found, running}));
    return {};
}

UpdateResult<QString> verifyAndUnpack(const QString &archive, const QString &jobFolder, const ReleaseInfo &release,
                                      const QByteArray &publicKey, const EngineSet &engines)
{
    // Nothing of the download is unpacked, let alone run, before its signature holds.
    if (const auto verified = UpdateSignature::verifyFile(archive, release.signature, publicKey); !verified)
        return verified.error();
    const QString unpacked = jobFolder + QStringLiteral("/unpacked");
    // mkdir() also fails when the folder already exists, so extraction starts in an empty folder
    // and a job folder serves one attempt.
    if (!QDir().mkdir(unpacked))
        return updateError(localized(QStringLiteral("Không tạo được thư mục tạm.")));
    const ArchiveStatus extracted = ArchiveCompressor::extract(archive, unpacked, std::nullopt, engines);
    if (!extracted) {
        // No password is passed to the extraction, so an archive that wants one gets its own
        // message in place of the engine's text.
        if (extracted.error().isNeedsPassword())
            return updateError(localized(QStringLiteral("Gói cập nhật có mật khẩu, không giải nén được.")));
        return updateError(extracted.error().text());
    }
    return findProgramFolder(unpacked);
}

} // namespace qb::UpdatePackage
