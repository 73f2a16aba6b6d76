/*
 * Takes an offered release from its first checks to a restarted program, as a chain of callbacks.
 * install() runs its checks and starts the download on the GUI thread, onDownloaded() hands the
 * blocking work in prepare() to a background thread, and the inbox brings the result back to
 * onPrepared() or failInstall(). The steps share m_root and m_jobFolder, which install() sets once
 * its checks have passed. In prepare() the swap comes last, so an earlier failure only has a spare
 * copy to throw away.
 */
#include "UpdateInstaller.h"

#include "BundleInfo.h"
#include "Engines.h"
#include "FileTree.h"
#include "InstallLocation.h"
#include "Loc.h"
#include "PrivateTemp.h"
#include "ProgramSwap.h"
#include "UpdateDownload.h"
#include "UpdatePackage.h"
#include "UpdateSignature.h"
#include "VersionRules.h"
#include "WorkerPool.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <unistd.h>

namespace qb {
namespace {

// The order of the arguments is a contract with the script: it sees the old process id as $1, then
// the program, the backup, the job folder and the wait. Passing the script to /bin/sh means its
// file needs no execute permission, and starting it detached lets it outlive this process.
bool startRestartScript(const RestartPlan &plan)
{
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {plan.script, QString::number(plan.oldProcess), plan.program, plan.backup,
                                    plan.jobFolder, QString::number(plan.waitTenths)});
}

// Off the GUI thread: from the downloaded archive to the swapped install.
UpdateResult<UpdateInstaller::Prepared> prepare(const QString &archive, const QString &jobFolder, const QString &root,
                                                const ReleaseInfo &release, const QByteArray &key,
                                                const EngineSet &engines, const QString &running)
{
    // The signature is checked in here, so the steps below handle and run only files from an
    // archive that passed.
    const auto unpacked = UpdatePackage::verifyAndUnpack(archive, jobFolder, release, key, engines);
    if (!unpacked)
        return unpacked.error();
    // From here until the swap a second program folder exists beside the install, so each failure
    // return below has to remove it first.
    const auto copy = ProgramSwap::copyBeside(*unpacked, root);
    if (!copy)
        return copy.error();
    const QString program = *copy + QLatin1Char('/') + InstallLocation::kProgramPath;
    // Asks the copy, not the unpacked folder, for its version, so the files that are checked are
    // the ones that get swapped in. The lambda gives both version failures one shared exit, where
    // the copy is removed.
    auto checked = [&]() -> UpdateStatus {
        const auto version = UpdatePackage::programVersion(program, jobFolder);
        if (!version)
            return version.error();
        return UpdatePackage::checkVersion(*version, release, running);
    }();
    if (!checked) {
        removeTree(*copy);
        return checked.error();
    }
    const QString script = jobFolder + QStringLiteral("/restart.sh");
    QFile file(script);
    // The script is written before the swap, so a full disk stops the update while the installed
    // program is still untouched. flush() matters because write() may only fill a buffer and the
    // error would show up later.
    if (!file.open(QIODevice::WriteOnly) || file.write(ProgramSwap::restartScript()) < 0 || !file.flush()) {
        removeTree(*copy);
        return updateError(file.errorString());
    }
    file.close();
    // Nothing after a successful swap can return an error, so a failed result from prepare() means
    // the new program was not put in place.
    const auto backup = ProgramSwap::swap(*copy, root);
    if (!backup) {
        removeTree(*copy);
        return backup.error();
    }
    // The program path is built from the install root, because after the swap the new files are
    // found there and no longer under the copy's name.
    return UpdateInstaller::Prepared{root + QLatin1Char('/') + InstallLocation::kProgramPath, *backup, script};
}

} // namespace

UpdateInstallerSetup UpdateInstallerSetup::standard()
{
    UpdateInstallerSetup out;
    out.publicKey = UpdateSignature::builtInPublicKey();
    // The folder is looked up when install() calls this, not when the setup is built.
    out.installRoot = [] { return InstallLocation::current(); };
    out.restart = startRestartScript;
    out.quit = [] { QCoreApplication::quit(); };
    return out;
}

// The client is kept by reference, so it must outlive the installer. The setup and the phase
// callback are moved in and owned here.
UpdateInstaller::UpdateInstaller(HttpClient &http, UpdateInstallerSetup setup,
                                 std::function<void(const UpdatePhase &)> setPhase, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_setup(std::move(setup))
    , m_setPhase(std::move(setPhase))
{ }

UpdateInstaller::~UpdateInstaller() = default;

// The checks run before anything is created or downloaded, so these early exits have nothing to
// clean up and use fail() or set the phase directly. Once the job folder exists, failures go
// through failInstall().
void UpdateInstaller::install(const ReleaseInfo &release, const QUrl &downloadURL)
{
    if (!meetsMinimumSystem(release.minimumSystem)) {
        m_setPhase(UpdatePhase::failed(localizedFormat(QStringLiteral("Bản %@ cần nhân Linux %@ trở lên."),
                                                       {release.version, release.minimumSystem.value_or(QString())})));
        return;
    }
    // A build without a key has an empty array here, which is refused before any download.
    if (m_setup.publicKey.size() != UpdateSignature::kPublicKeyBytes) {
        fail(localized(QStringLiteral(
            "Bản này được dựng không kèm khoá kiểm tra chữ ký, nên không tự cài bản cập nhật. Hãy tải bản mới từ trang phần mềm.")));
        return;
    }
    if (release.signature.isEmpty()) {
        fail(localized(QStringLiteral("Bản cập nhật không có chữ ký, đã huỷ cài đặt.")));
        return;
    }
    // A setup without an installRoot function counts as having no install folder.
    const std::optional<QString> root = m_setup.installRoot ? m_setup.installRoot() : std::nullopt;
    if (!root) {
        fail(localized(QStringLiteral(
            "Bản đang chạy không được cài vào thư mục riêng của bạn (có thể là gói của hệ thống), nên không tự cập nhật được. Hãy cập nhật bằng trình quản lý gói hoặc tải bản mới từ trang phần mềm.")));
        return;
    }
    if (!InstallLocation::isReplaceable(*root)) {
        fail(localizedFormat(
            QStringLiteral("Không có quyền ghi vào thư mục chứa ứng dụng (%@). Hãy tải bản mới từ trang phần mềm."),
            {*root}));
        return;
    }
    const std::optional<QString> job = makePrivateJobFolder(QStringLiteral("QuillbrookUpdate-"));
    if (!job) {
        fail(localized(QStringLiteral("Không tạo được thư mục tạm.")));
        return;
    }
    // These two members describe a single install, so another install() must wait until the
    // running one has ended.
    m_root = *root;
    m_jobFolder = *job;
    m_setPhase(UpdatePhase::downloading(0));
    // The callbacks run after install() has returned, so the release is captured by value; the
    // caller's reference may be gone by then.
    auto *download = new UpdateDownload(m_http, this);
    download->start(
        downloadURL, m_jobFolder + QStringLiteral("/update.archive"),
        [this](double fraction) { m_setPhase(UpdatePhase::downloading(fraction)); },
        [this, download, release](const UpdateStatus &result) {
            // Its file is closed by now; its queue's thread goes with it.
            download->deleteLater();
            if (!result)
                failInstall(result.error().message);
            else
                onDownloaded(release);
        });
}

void UpdateInstaller::onDownloaded(const ReleaseInfo &release)
{
    m_setPhase(UpdatePhase::installing());
    const MainThreadInbox::Sender sender = m_inbox.sender();
    const QString archive = m_jobFolder + QStringLiteral("/update.archive");
    // The worker gets copies of all it needs and reads no members of the installer. The captured
    // `this` is only passed on to the posted closure, which uses it back on the main thread.
    runInBackground([this, sender, archive, job = m_jobFolder, root = m_root, release, key = m_setup.publicKey,
                     engines = Engines::shared().snapshot(), running = appVersion()] {
        auto result = prepare(archive, job, root, release, key, engines, running);
        sender.post([this, result = std::move(result), release] {
            if (result)
                onPrepared(release, *result);
            else
                failInstall(result.error().message);
        });
    });
}

void UpdateInstaller::onPrepared(const ReleaseInfo &release, const Prepared &prepared)
{
    // The id is that of this still running process, which the script is told about as the old one.
    // waitTenths is left out and keeps its default of 100.
    RestartPlan plan{prepared.script, qint64(::getpid()), prepared.program, prepared.backup, m_jobFolder};
    if (!m_setup.restart || !m_setup.restart(plan)) {
        // The new program is in place and starts next time; the backup goes at that start.
        m_setPhase(UpdatePhase::failed(localizedFormat(
            QStringLiteral("Đã cài bản %@ nhưng không tự khởi động lại được. Hãy thoát và mở lại ứng dụng."),
            {release.version})));
        return;
    }
    // Quitting comes after the script has started. In the other order a failed start would leave
    // the user with no running program.
    if (m_setup.quit)
        m_setup.quit();
}

void UpdateInstaller::failInstall(const QString &reason)
{
    // Emptying the member while taking its value means a second failure finds no folder and
    // removes nothing twice. The removal runs in the background because an unpacked program can
    // hold many files.
    const QString job = std::exchange(m_jobFolder, {});
    if (!job.isEmpty())
        runInBackground([job] { removeTree(job); });
    fail(reason);
}

void UpdateInstaller::fail(const QString &reason)
{
    m_setPhase(UpdatePhase::failed(localizedFormat(QStringLiteral("Cài đặt không thành công: %@"), {reason})));
}

} // namespace qb

#include "moc_UpdateInstaller.cpp"
