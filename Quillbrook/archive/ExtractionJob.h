#pragma once

#include "ArchiveToolRunner.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace qb {
class CancelToken;
struct ProcessResult;
} // namespace qb

namespace qb::ArchiveCompressor {

// The bounds of an extraction, and where it tells what it changed on the way.
struct ExtractSettings {
    CancelToken *cancel = nullptr;
    // Each tool run gets this long, plus a second for every `bytesPerSecond` of the archive.
    std::chrono::milliseconds minimumTime{120000};
    qint64 bytesPerSecond = qint64(2) << 20;
    // The memory each tool may hold; none: what the archive asks for (ArchiveMemory.h).
    std::optional<quint64> memoryLimit;
    // Free bytes kept on the destination's file system; none: 5 % of it, between 256 MiB and 2 GiB.
    std::optional<qint64> diskReserve;
    // When given, receives a sentence for each thing left out or changed (special files,
    // set-uid and set-gid bits), said in the interface language of whenever it is shown.
    QList<LiveText> *notes = nullptr;
};

// The private folders of one extraction beside its destination, removed with everything in
// them when the job ends: the tools unpack into `output()`, join volumes and keep temporary
// files in `work()`, and may change nothing outside `root()`.
class ExtractionJob final
{
    Q_DISABLE_COPY_MOVE(ExtractionJob)
public:
    ExtractionJob(const QString &archive, const QString &destination, const ExtractSettings &settings);
    ~ExtractionJob();

    bool isReady() const { return !m_root.isEmpty(); }
    const QString &root() const { return m_root; }
    QString output() const { return m_root + QStringLiteral("/out"); }
    QString work() const { return m_root + QStringLiteral("/work"); }
    const ExtractSettings &settings() const { return m_settings; }

    // The bounds of one tool run: time, memory, the job's root as its only writable place,
    // the cancel token and the disk guard.
    ToolLimits limits() const;
    // The environment of a tool run (its temporary folder inside the job).
    QList<QPair<QString, QString>> environment() const;
    // Why the job must stop now (cancelled, the disk nearly full, a tool out of time), or
    // nothing; no other tool is tried after such a stop.
    std::optional<ArchiveError> stopReason() const;
    // Stops any tool that writes far more than `statedBytes` (what the archive says it holds):
    // past twice that and 64 MiB more, counted as the bytes the running tool has written (the
    // same file written again counts again), or where the system does not say, as the bytes
    // in the job's folders.
    void limitWritesTo(qint64 statedBytes) const;

private:
    bool diskHasRoom() const;
    bool withinWriteBudget() const;
    static qint64 freeBytes(const QString &path);

    QString m_root;
    ExtractSettings m_settings;
    std::chrono::milliseconds m_timeout;
    qint64 m_reserve = 0;
    std::shared_ptr<std::atomic<bool>> m_diskFull = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_overWritten = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<qint64>> m_writeBudget = std::make_shared<std::atomic<qint64>>(-1);
    qint64 m_startFree = 0;
    std::shared_ptr<std::atomic<qint64>> m_toolPid = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<ProcessResult> m_lastRun;
};

} // namespace qb::ArchiveCompressor
