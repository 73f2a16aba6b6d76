/*
 * Works out how large the merged PDF would become at each compression level. After a delay the
 * merge is written to a private folder, and a worker compresses it, or a sample of its pages when
 * it is long, once per level. Each result is scaled to the full size and posted back to the main
 * thread. A token raised by every new request ties this together: the worker stops between levels
 * once its token is old, and late results carrying an old token are dropped.
 */
#include "PDFMergeModel.h"

#include "EstimateGate.h"
#include "FileTree.h"
#include "MainThread.h"
#include "PrivateTemp.h"
#include "Runtime.h"
#include "WorkerPool.h"

#include <QDir>
#include "ByteCountText.h"
#include <QPointer>
#include <cmath>

namespace qb {

namespace {

constexpr int sampleThreshold = 25;
constexpr int sampleSize = 16;

// Everything the worker needs, copied, so that it never reads the model from its own thread.
// `measureFile` is either the full document or the sample, and `fullSize` is what ratios are
// scaled to.
struct EstimateJob {
    std::shared_ptr<EstimateGate> gate;
    int token;
    QString folder;
    QString measureFile;
    qint64 measureSize;
    qint64 fullSize;
};

// Compresses the measured file at every level, scaling each result to the full document.
void runEstimates(const EstimateJob &job, QPointer<PDFMergeModel> model,
                  std::function<void(PDFMergeModel *, PDFCompressLevel, qint64)> apply,
                  std::function<void(PDFMergeModel *)> finish)
{
    for (PDFCompressLevel level : PDFCompressLevels::allCases) {
        if (level == PDFCompressLevel::none)
            continue;
        // Checked between levels only; a level already begun runs to its end. Leaving the loop
        // still passes the clean-up of the folder below.
        if (!job.gate->isCurrent(job.token))
            break;
        const QString out = QDir(job.folder).filePath(
            QStringLiteral("c-%1.pdf").arg(PDFCompressLevels::rawValue(level)));
        PDFCompressor::compressPDF(job.measureFile, out, level);
        const qint64 compressed = PDFCompressor::fileSize(out);
        QFile::remove(out);
        // The ratio is capped at 1, so no estimate exceeds the full size, and an empty measured
        // file counts as 1 instead of dividing by zero. A sample of 2,000,000 bytes that shrinks
        // to 500,000 gives 0.25, so a full document of 10,000,000 is estimated at 2,500,000.
        const double ratio = job.measureSize >= 1
                                 ? std::min(double(compressed) / double(job.measureSize), 1.0)
                                 : 1.0;
        const qint64 estimate = qint64(std::llround(ratio * double(job.fullSize)));
        // The model may be gone by the time this runs, so the guarded pointer is tested on the
        // main thread, just before use.
        postToMain([model, apply, level, estimate] {
            if (model)
                apply(model, level, estimate);
        });
    }
    removeTree(job.folder);
    postToMain([model, finish] {
        if (model)
            finish(model);
    });
}

} // namespace

// Spreads 16 indexes evenly from the first page on, one every count / 16 pages, rounded down. For
// 25 pages the step is 1.5625, giving 0, 1, 3, 4, 6 and so on up to 23. From 16 pages on no index
// repeats.
QList<int> PDFMergeModel::estimateSampleIndexes(int count)
{
    QList<int> indexes;
    for (int i = 0; i < sampleSize; ++i)
        indexes.append(std::min(count - 1, int(double(i) * (double(count) * 0.0625))));
    return indexes;
}

void PDFMergeModel::scheduleEstimate()
{
    // Cancelling stops a start still waiting for its delay; raising the token ends a job already
    // running and makes its results stale.
    m_estimateWork.cancel();
    m_estimateGate->token = ++m_estimateToken;
    if (m_pages.isEmpty()) {
        setEstimates({}, std::nullopt);
        setEstimating(false);
        return;
    }
    setEstimating(true);
    const int token = m_estimateToken;
    m_estimateWork.start(scheduler(), estimateDelay, this, [this, token] { startEstimate(token); });
}

void PDFMergeModel::startEstimate(int token)
{
    // The pages may have been changed or removed during the delay.
    if (token != m_estimateToken || m_pages.isEmpty())
        return;
    const auto folder = makePrivateJobFolder(QStringLiteral("Quillbrook-estimate-"));
    const QString full = folder ? QDir(*folder).filePath(QStringLiteral("full.pdf")) : QString();
    if (!folder || !buildMergedDocument().writeToFile(full)) {
        // Figures of an older arrangement would pass for this one; show none instead.
        if (folder)
            removeTree(*folder);
        setEstimates({}, false);
        setEstimating(false);
        return;
    }
    EstimateJob job { m_estimateGate, token, *folder, full, 0, PDFCompressor::fileSize(full) };
    bool approx = false;
    if (m_pages.size() >= sampleThreshold) {
        QList<MergePage> sample;
        for (int index : estimateSampleIndexes(m_pages.size()))
            sample.append(m_pages[index]);
        const QString samplePath = QDir(*folder).filePath(QStringLiteral("sample.pdf"));
        // When the sample cannot be written, the job goes on measuring the full document, and the
        // figures are then not marked approximate.
        if (buildMergedDocument(sample).writeToFile(samplePath)) {
            job.measureFile = samplePath;
            approx = true;
        }
    }
    job.measureSize = PDFCompressor::fileSize(job.measureFile);
    // The uncompressed size is known exactly by now, so it is set before the slow part; the other
    // levels are added as they come in.
    setEstimates({ { PDFCompressLevel::none, job.fullSize } }, approx);

    auto apply = [token](PDFMergeModel *m, PDFCompressLevel level, qint64 bytes) {
        m->applyEstimate(token, level, bytes);
    };
    auto finish = [token](PDFMergeModel *m) { m->finishEstimate(token); };
    QPointer<PDFMergeModel> self(this);
    runInBackground([job, self, apply, finish] { runEstimates(job, self, apply, finish); });
}

void PDFMergeModel::applyEstimate(int token, PDFCompressLevel level, qint64 bytes)
{
    if (token != m_estimateToken)
        return;
    QMap<PDFCompressLevel, qint64> estimates = m_estimates;
    estimates.insert(level, bytes);
    setEstimates(estimates, std::nullopt);
}

// A stale job must not end the busy state that a newer request has set.
void PDFMergeModel::finishEstimate(int token)
{
    if (token == m_estimateToken)
        setEstimating(false);
}

std::optional<QString> PDFMergeModel::estimateText(PDFCompressLevel level) const
{
    const auto it = m_estimates.constFind(level);
    if (it == m_estimates.constEnd())
        return std::nullopt;
    const QString size = byteCountText(*it);
    // The uncompressed figure is the size of a file really written, so it carries no mark even
    // when the others come from a sample.
    if (level != PDFCompressLevel::none && m_estimateApprox)
        return QStringLiteral("≈ ") + size;
    return size;
}

std::optional<int> PDFMergeModel::estimateSaving(PDFCompressLevel level) const
{
    if (level == PDFCompressLevel::none)
        return std::nullopt;
    const qint64 base = m_estimates.value(PDFCompressLevel::none, 0);
    if (base <= 0 || !m_estimates.contains(level))
        return std::nullopt;
    // Whole percent, rounded: 640 of 1000 bytes gives 36, while 996 of 1000 rounds to 0 and is
    // reported as no saving.
    const int saving = int(std::lround((1.0 - double(m_estimates.value(level)) / double(base)) * 100.0));
    if (saving <= 0)
        return std::nullopt;
    return saving;
}

} // namespace qb
