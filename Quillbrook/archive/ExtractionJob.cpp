/*
 * Gives one extraction a private folder and the limits its tools run under. The constructor makes
 * the folder and works out the time limit and disk reserve; limits() passes callbacks that watch
 * written bytes and free space while a tool runs and record why they stopped it. stopReason()
 * turns those records into an error afterwards. An empty root means the folder could not be made,
 * and the destructor removes the folder with whatever was not moved out.
 */
#include "ExtractionJob.h"

#include "ArchiveMemory.h"
#include "ArchiveTree.h"
#include "CancelToken.h"
#include "FileMover.h"
#include "Loc.h"
#include "ProcessResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

constexpr qint64 mebibyte = qint64(1) << 20;

std::optional<struct statvfs> fileSystemOf(const QString &path)
{
    struct statvfs fs { };
    if (statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return std::nullopt;
    return fs;
}

qint64 defaultReserve(const QString &path)
{
    const auto fs = fileSystemOf(path);
    if (!fs)
        return 256 * mebibyte;
    const qint64 size = qint64(fs->f_blocks) * qint64(fs->f_frsize);
    // A twentieth of the disk, held between 256 and 2048 MiB: a 2 GiB disk gives about 102 MiB and
    // is raised to 256, 20 GiB gives 1024, and 100 GiB gives 5120 and is cut to 2048.
    return std::clamp<qint64>(size / 20, 256 * mebibyte, 2048 * mebibyte);
}

// What a process has written so far ("wchar" of its I/O counters), or nothing when the
// system does not say.
std::optional<qint64> bytesWrittenBy(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    // No tool started yet shows as a pid of 0 or less, which has no counters to read.
    if (pid <= 0 || !io.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:")) {
            bool ok = false;
            // Skips the six characters of "wchar:", so "wchar: 4096" gives 4096.
            const qint64 bytes = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? std::optional(bytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

ExtractionJob::ExtractionJob(const QString &archive, const QString &destination, const ExtractSettings &settings)
    : m_settings(settings)
    , m_lastRun(std::make_shared<ProcessResult>())
{
    const qint64 size = qMax<qint64>(0, QFileInfo(archive).size());
    // The allowance grows with the archive: 1000 MB at 10 MB per second adds 100 seconds to the
    // minimum. The lower bound of 1 keeps a zero rate from dividing by zero.
    m_timeout = settings.minimumTime + std::chrono::seconds(size / qMax<qint64>(1, settings.bytesPerSecond));
    m_reserve = settings.diskReserve.value_or(defaultReserve(destination));
    const std::optional<QString> root
        = makeJobFolderNear(QDir::cleanPath(destination), QStringLiteral("Quillbrook-extract-"));
    if (!root)
        return;
    const QByteArray base = QFile::encodeName(*root);
    // Mode 0700 keeps other users out of the unpacked files. If one folder fails, the partial tree
    // is removed and the root stays empty.
    if (mkdir(base + "/out", 0700) != 0 || mkdir(base + "/work", 0700) != 0 || mkdir(base + "/tmp", 0700) != 0) {
        removeTree(*root);
        return;
    }
    m_root = *root;
    // Baseline for the free-space comparison in withinWriteBudget.
    m_startFree = freeBytes(m_root);
}

ExtractionJob::~ExtractionJob()
{
    if (!m_root.isEmpty())
        removeTree(m_root);
}

qint64 ExtractionJob::freeBytes(const QString &path)
{
    const auto fs = fileSystemOf(path);
    // f_bavail leaves out blocks reserved for the superuser, which an ordinary tool cannot use. An
    // unreadable file system gives 0.
    return fs ? qint64(fs->f_bavail) * qint64(fs->f_frsize) : 0;
}

void ExtractionJob::limitWritesTo(qint64 statedBytes) const
{
    // Twice the stated size plus 64 MiB: 100 MiB stated allows 264 MiB, and a stated size of 0 or
    // less still allows 64 MiB.
    m_writeBudget->store(2 * qMax<qint64>(0, statedBytes) + 64 * mebibyte);
}

bool ExtractionJob::withinWriteBudget() const
{
    const qint64 budget = m_writeBudget->load();
    // A negative budget means no write limit.
    if (budget < 0 || m_root.isEmpty())
        return true;
    if (const std::optional<qint64> written = bytesWrittenBy(m_toolPid->load()))
        return *written <= budget;
    // The free space is cheap to ask but shared with every other writer on the disk: only when
    // it has gone down by more than the budget are the job's own bytes counted.
    return m_startFree - freeBytes(m_root) <= budget || treeBytes(m_root) <= budget;
}

bool ExtractionJob::diskHasRoom() const
{
    const auto fs = fileSystemOf(m_root);
    // A disk that cannot be measured does not stop the job; taking the 0 of freeBytes here would
    // read as a full disk.
    if (!fs)
        return true;
    return qint64(fs->f_bavail) * qint64(fs->f_frsize) >= m_reserve;
}

ToolLimits ExtractionJob::limits() const
{
    ToolLimits limits;
    limits.cancel = m_settings.cancel;
    limits.timeout = m_timeout;
    limits.memoryLimit = m_settings.memoryLimit.value_or(toolMemoryCeiling);
    limits.writableFolders = {m_root};
    // A bare pointer, and keepGoing below captures this, so the job must outlive any run using
    // these limits.
    limits.details = m_lastRun.get();
    limits.started = [pid = m_toolPid](qint64 started) { pid->store(started); };
    limits.keepGoing = [this, full = m_diskFull, over = m_overWritten] {
        // Tested before the disk: when both limits are broken, the excess writing is recorded as
        // the cause, the same order stopReason uses.
        if (!withinWriteBudget()) {
            over->store(true);
            return false;
        }
        if (diskHasRoom())
            return true;
        full->store(true);
        return false;
    };
    return limits;
}

QList<QPair<QString, QString>> ExtractionJob::environment() const
{
    // Temporary files then land inside the job's folder, the one place limits() lists as writable,
    // and are removed with it.
    return {{QStringLiteral("TMPDIR"), m_root + QStringLiteral("/tmp")}};
}

std::optional<ArchiveError> ExtractionJob::stopReason() const
{
    // Cancelling comes first, so a user who cancelled is not shown a limit that was hit at the
    // same time.
    if (m_settings.cancel && m_settings.cancel->isCancelled())
        return ArchiveError::message(LocalizedText{QStringLiteral("Đã huỷ giải nén")});
    if (m_overWritten->load()) {
        return ArchiveError::message(LocalizedText{
            QStringLiteral("Đã dừng giải nén: công cụ ghi ra nhiều hơn hẳn dung lượng file nén khai báo")});
    }
    if (m_lastRun->timedOut)
        return ArchiveError::message(LocalizedText{QStringLiteral("Giải nén quá lâu nên đã bị dừng")});
    // Measured again because a tool can fail on a full disk between two polls. Storing the flag
    // keeps later answers the same even after space is freed.
    if (m_diskFull->load() || !diskHasRoom()) {
        m_diskFull->store(true);
        return ArchiveError::message(
            LocalizedText{QStringLiteral("Đã dừng giải nén: ổ đĩa sắp đầy, không còn đủ chỗ trống dự phòng")});
    }
    return std::nullopt;
}

} // namespace qb::ArchiveCompressor
