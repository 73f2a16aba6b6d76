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
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace qb {

namespace {

constexpr int sampleThreshold = 25;
constexpr int sampleSize = 16;

struct EstimateJob {
    QString measureFile;
    qint64 measureSize = 0;
    qint64 fullSize = 0;
    bool approx = false;
};

// A document of the sample pages of the merged file, written beside it; nothing when it cannot
// be made.
std::optional<QString> writeSample(const QString &fullPath, const QString &folder, const QList<QUuid> &slotSources)
{
    const PdfDocument full = PdfDocument::open(fullPath);
    if (full.isNull())
        return std::nullopt;
    PdfDocument sample = PdfDocument::create();
    // The slots' sources describe the merged pages only while their counts agree.
    const QList<int> indexes = slotSources.size() == full.pageCount()
        ? PDFSizeEstimator::estimateSampleIndexes(slotSources)
        : PDFSizeEstimator::estimateSampleIndexes(full.pageCount());
    for (int index : indexes) {
        if (!sample.appendCopyOfPage(full, index, full.rotation(index)))
            return std::nullopt;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("sample.pdf"));
    if (!sample.writeToFile(path))
        return std::nullopt;
    return path;
}

// Worker thread: writes the merged bytes into the folder, and for many pages a sample of them.
std::optional<EstimateJob> prepare(const MergedPreview &merged, const QString &folder, const QList<QUuid> &slotSources)
{
    const QString full = QDir(folder).filePath(QStringLiteral("full.pdf"));
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly) || file.write(merged.bytes) != merged.bytes.size() || !file.flush())
        return std::nullopt;
    file.close();
    EstimateJob job{full, 0, merged.bytes.size(), false};
    if (merged.pageCount >= sampleThreshold) {
        if (const auto sample = writeSample(full, folder, slotSources)) {
            job.measureFile = *sample;
            job.approx = true;
        }
    }
    job.measureSize = PDFCompressor::fileSize(job.measureFile);
    return job;
}

// Worker thread: compresses the measured file at every level while the run is current, scaling
// each result to the full document.
void measureLevels(const EstimateJob &job, const QString &folder, const std::function<bool()> &overtaken,
                   const std::function<void(PDFCompressLevel, qint64)> &report)
{
    for (PDFCompressLevel level : PDFCompressLevels::allCases) {
        if (level == PDFCompressLevel::none)
            continue;
        if (overtaken())
            break;
        const QString out = QDir(folder).filePath(QStringLiteral("c-%1.pdf").arg(PDFCompressLevels::rawValue(level)));
        // A newer request or a closed window ends the level at once, not after it.
        const auto result = PDFCompressor::compressPDF(job.measureFile, out, level, [&] { return !overtaken(); });
        const qint64 compressed = PDFCompressor::fileSize(out);
        QFile::remove(out);
        if (result.cancelled)
            break;
        const double ratio = job.measureSize >= 1 ? std::min(double(compressed) / double(job.measureSize), 1.0) : 1.0;
        report(level, qint64(std::llround(ratio * double(job.fullSize))));
    }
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
    return estimateSampleIndexes(QList<QUuid>(std::max(count, 0)));
}

namespace {

// How many sample slots each group of slots gets: one each while there is room, the rest in
// proportion to the groups' sizes, largest remainders first, never more than a group holds.
// With more groups than sample slots, groups spread evenly over their order get one each.
QList<int> sampleShares(const QList<QList<int>> &groups, int count)
{
    const auto groupCount = int(groups.size());
    QList<int> shares(groupCount, 0);
    if (groupCount >= sampleSize) {
        for (int i = 0; i < sampleSize; ++i)
            shares[int(qint64(i) * groupCount / sampleSize)] = 1;
        return shares;
    }
    const int rest = sampleSize - groupCount;
    QList<std::pair<double, int>> remainders;
    int given = 0;
    for (int g = 0; g < groupCount; ++g) {
        const double exact = double(rest) * double(groups[g].size()) / double(count);
        shares[g] = std::min(int(groups[g].size()), 1 + int(exact));
        given += shares[g] - 1;
        remainders.append({exact - std::floor(exact), g});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (bool placed = true; given < rest && placed;) {
        placed = false;
        for (const auto &[fraction, g] : std::as_const(remainders)) {
            if (given < rest && shares[g] < groups[g].size()) {
                ++shares[g];
                ++given;
                placed = true;
            }
        }
    }
    return shares;
}

} // namespace

QList<int> PDFSizeEstimator::estimateSampleIndexes(const QList<QUuid> &slotSources)
{
    const auto count = int(slotSources.size());
    if (count == 0)
        return {};
    // The slots of each source (blank pages form one group), sources in order of first appearance.
    QList<QList<int>> groups;
    QHash<QUuid, int> groupOf;
    for (int i = 0; i < count; ++i) {
        auto found = groupOf.constFind(slotSources[i]);
        if (found == groupOf.constEnd()) {
            found = groupOf.insert(slotSources[i], int(groups.size()));
            groups.append(QList<int>());
        }
        groups[*found].append(i);
    }
    const QList<int> shares = sampleShares(groups, count);
    // Within a group, the evenly spread rule of a whole document: pick j of k at j × size / k.
    QList<int> indexes;
    for (int g = 0; g < groups.size(); ++g) {
        const auto size = int(groups[g].size());
        for (int j = 0; j < shares[g]; ++j)
            indexes.append(groups[g][std::min(size - 1, int(double(j) * (double(size) / double(shares[g]))))]);
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void PDFSizeEstimator::schedule()
{
    m_work.cancel();
    const int run = ++*m_run;
    m_due = false;
    m_merged.reset();
    if (m_document.pages().isEmpty()) {
        setEstimates({}, std::nullopt);
        setEstimating(false);
        return;
    }
    setEstimating(true);
    m_work.start(scheduler(), delay, this, [this, run] {
        if (run != m_run->load())
            return;
        m_due = true;
        startWhenReady();
    });
}

void PDFSizeEstimator::measure(const MergedPreview &merged)
{
    if (!m_estimating)
        return; // cancelled, or no pages
    m_merged = merged;
    startWhenReady();
}

void PDFSizeEstimator::cancel()
{
    m_work.cancel();
    ++*m_run;
    m_due = false;
    m_merged.reset();
    setEstimating(false);
}

void PDFSizeEstimator::startWhenReady()
{
    if (!m_due || !m_merged)
        return;
    const MergedPreview merged = *m_merged;
    m_due = false;
    m_merged.reset();
    const int run = m_run->load();
    const auto folder = merged.isNull() ? std::nullopt : makePrivateJobFolder(QStringLiteral("Quillbrook-estimate-"));
    if (!folder) {
        fail(run);
        return;
    }
    // The full size is the preview's; the other levels follow from the worker pool.
    setEstimates({{PDFCompressLevel::none, merged.bytes.size()}}, merged.pageCount >= sampleThreshold);
    // `this` is used only in calls the inbox delivers, which never outlive this object.
    QList<QUuid> slotSources;
    for (const MergePage &page : m_document.pages())
        slotSources.append(page.sourceID);
    runInBackground([this, sender = m_inbox.sender(), currentRun = m_run, run, folder = *folder, merged, slotSources] {
        const auto overtaken = [&currentRun, run] { return currentRun->load() != run; };
        const std::optional<EstimateJob> job = overtaken() ? std::nullopt : prepare(merged, folder, slotSources);
        if (job) {
            if (job->approx != (merged.pageCount >= sampleThreshold)) // no sample could be made
                sender.post([this, run, approx = job->approx] { setApprox(run, approx); });
            measureLevels(*job, folder, overtaken, [&](PDFCompressLevel level, qint64 bytes) {
                sender.post([this, run, level, bytes] { apply(run, level, bytes); });
            });
            sender.post([this, run] { finish(run); });
        } else {
            sender.post([this, run] { fail(run); });
        }
        removeTree(folder);
    });
}

void PDFSizeEstimator::setApprox(int run, bool approx)
{
    if (run == m_run->load())
        setEstimates(m_estimates, approx);
}

// Figures of an older arrangement would pass for this one; none are shown instead.
void PDFSizeEstimator::fail(int run)
{
    if (run != m_run->load())
        return;
    setEstimates({}, false);
    setEstimating(false);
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

#include "moc_PDFSizeEstimator.cpp"
