#include "PDFSizeEstimator.h"

#include "ByteCountText.h"
#include "FileTree.h"
#include "MainThreadInbox.h"
#include "PDFCompressor.h"
#include "PDFMergeDocument.h"
#include "PrivateTemp.h"
#include "Runtime.h"
#include "WorkerPool.h"

#include <QDir>
#include <cmath>

namespace qb {

namespace {

constexpr int sampleThreshold = 25;
constexpr int sampleSize = 16;

struct EstimateJob {
    int run;
    QString folder;
    QString measureFile;
    qint64 measureSize;
    qint64 fullSize;
};

// Worker thread: compresses the measured file at every level while the run is current, scaling
// each result to the full document, then removes the folder.
void measureLevels(const EstimateJob &job, const std::atomic<int> &currentRun,
                   const std::function<void(PDFCompressLevel, qint64)> &report)
{
    for (PDFCompressLevel level : PDFCompressLevels::allCases) {
        if (level == PDFCompressLevel::none)
            continue;
        if (currentRun.load() != job.run)
            break;
        const QString out
            = QDir(job.folder).filePath(QStringLiteral("c-%1.pdf").arg(PDFCompressLevels::rawValue(level)));
        PDFCompressor::compressPDF(job.measureFile, out, level);
        const qint64 compressed = PDFCompressor::fileSize(out);
        QFile::remove(out);
        const double ratio = job.measureSize >= 1 ? std::min(double(compressed) / double(job.measureSize), 1.0) : 1.0;
        report(level, qint64(std::llround(ratio * double(job.fullSize))));
    }
    removeTree(job.folder);
}

} // namespace

PDFSizeEstimator::PDFSizeEstimator(const PDFMergeDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_run(std::make_shared<std::atomic<int>>(0))
{ }

PDFSizeEstimator::~PDFSizeEstimator()
{
    ++*m_run; // a job still measuring stops at its next level
}

QList<int> PDFSizeEstimator::estimateSampleIndexes(int count)
{
    QList<int> indexes;
    for (int i = 0; i < sampleSize; ++i)
        indexes.append(std::min(count - 1, int(double(i) * (double(count) * 0.0625))));
    return indexes;
}

void PDFSizeEstimator::schedule()
{
    m_work.cancel();
    const int run = ++*m_run;
    if (m_document.pages().isEmpty()) {
        setEstimates({}, std::nullopt);
        setEstimating(false);
        return;
    }
    setEstimating(true);
    m_work.start(scheduler(), delay, this, [this, run] { start(run); });
}

void PDFSizeEstimator::cancel()
{
    m_work.cancel();
    ++*m_run;
    setEstimating(false);
}

void PDFSizeEstimator::start(int run)
{
    const QList<MergePage> &pages = m_document.pages();
    if (run != m_run->load() || pages.isEmpty())
        return;
    const auto folder = makePrivateJobFolder(QStringLiteral("Quillbrook-estimate-"));
    const QString full = folder ? QDir(*folder).filePath(QStringLiteral("full.pdf")) : QString();
    if (!folder || !m_document.buildMergedDocument().writeToFile(full)) {
        // Figures of an older arrangement would pass for this one; show none instead.
        if (folder)
            removeTree(*folder);
        setEstimates({}, false);
        setEstimating(false);
        return;
    }
    EstimateJob job{run, *folder, full, 0, PDFCompressor::fileSize(full)};
    bool approx = false;
    if (pages.size() >= sampleThreshold) {
        QList<MergePage> sample;
        for (int index : estimateSampleIndexes(int(pages.size())))
            sample.append(pages[index]);
        const QString samplePath = QDir(*folder).filePath(QStringLiteral("sample.pdf"));
        if (m_document.buildMergedDocument(sample).writeToFile(samplePath)) {
            job.measureFile = samplePath;
            approx = true;
        }
    }
    job.measureSize = PDFCompressor::fileSize(job.measureFile);
    setEstimates({{PDFCompressLevel::none, job.fullSize}}, approx);

    // `this` is used only in calls the inbox delivers, which never outlive this object.
    runInBackground([this, sender = m_inbox.sender(), currentRun = m_run, job] {
        measureLevels(job, *currentRun, [&](PDFCompressLevel level, qint64 bytes) {
            sender.post([this, run = job.run, level, bytes] { apply(run, level, bytes); });
        });
        sender.post([this, run = job.run] { finish(run); });
    });
}

void PDFSizeEstimator::apply(int run, PDFCompressLevel level, qint64 bytes)
{
    if (run != m_run->load())
        return;
    QMap<PDFCompressLevel, qint64> estimates = m_estimates;
    estimates.insert(level, bytes);
    setEstimates(estimates, std::nullopt);
}

void PDFSizeEstimator::finish(int run)
{
    if (run == m_run->load())
        setEstimating(false);
}

void PDFSizeEstimator::setEstimating(bool on)
{
    if (m_estimating != on) {
        m_estimating = on;
        emit estimatingChanged();
    }
}

void PDFSizeEstimator::setEstimates(const QMap<PDFCompressLevel, qint64> &estimates, std::optional<bool> approx)
{
    if (m_estimates != estimates) {
        m_estimates = estimates;
        emit estimatesChanged();
    }
    if (approx && m_estimateApprox != *approx) {
        m_estimateApprox = *approx;
        emit estimateApproxChanged();
    }
}

std::optional<QString> PDFSizeEstimator::estimateText(PDFCompressLevel level) const
{
    const auto it = m_estimates.constFind(level);
    if (it == m_estimates.constEnd())
        return std::nullopt;
    const QString size = byteCountText(*it);
    if (level != PDFCompressLevel::none && m_estimateApprox)
        return QStringLiteral("≈ ") + size;
    return size;
}

std::optional<int> PDFSizeEstimator::estimateSaving(PDFCompressLevel level) const
{
    if (level == PDFCompressLevel::none)
        return std::nullopt;
    const qint64 base = m_estimates.value(PDFCompressLevel::none, 0);
    if (base <= 0 || !m_estimates.contains(level))
        return std::nullopt;
    const int saving = int(std::lround((1.0 - double(m_estimates.value(level)) / double(base)) * 100.0));
    if (saving <= 0)
        return std::nullopt;
    return saving;
}

} // namespace qb
