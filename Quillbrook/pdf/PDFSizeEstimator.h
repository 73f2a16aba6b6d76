#pragma once

#include "MainThreadInbox.h"
#include "MergedPreview.h"

#include "PDFCompressLevel.h"
#include "Scheduler.h"

#include <QMap>
#include <QObject>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>

namespace qb {

class PDFMergeDocument;

// The estimated size of the merged document at each compression level. Once the pages have
// settled for `delay` seconds and their preview is built, the preview's bytes are written to a
// private folder and compressed at every level on the worker pool; a document of many pages is
// measured on a sample taken from that file and scaled. A newer arrangement drops the figures of
// an older run. GUI thread only.
class PDFSizeEstimator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFSizeEstimator)
    Q_PROPERTY(bool estimating READ estimating NOTIFY estimatingChanged)
    Q_PROPERTY(bool estimateApprox READ estimateApprox NOTIFY estimateApproxChanged)

public:
    static constexpr Seconds delay = 1200ms;

    explicit PDFSizeEstimator(const PDFMergeDocument &document, QObject *parent = nullptr);
    ~PDFSizeEstimator() override;

    const QMap<PDFCompressLevel, qint64> &estimates() const { return m_estimates; }
    bool estimating() const { return m_estimating; }
    bool estimateApprox() const { return m_estimateApprox; } // measured on a sample
    // "1,2 MB", with "≈ " before a sampled figure; nothing before the level is measured.
    std::optional<QString> estimateText(PDFCompressLevel level) const;
    // The percentage saved against no compression; nothing when there is no saving.
    std::optional<int> estimateSaving(PDFCompressLevel level) const;
    // The slots measured for a document of `count` slots of one source: sixteen spread evenly.
    static QList<int> estimateSampleIndexes(int count);
    // The same for slots of several sources (`slotSources` holds each slot's source, null for a
    // blank page): sixteen slots spread over the document and over the sources, each source's
    // share as large as its share of the slots and at least one, so that no page kind is missed.
    static QList<int> estimateSampleIndexes(const QList<QUuid> &slotSources);

    // Starts over after `delay`, measuring the preview that measure() hands over for these pages;
    // the figures of a run under way are dropped.
    void schedule();
    // The preview of the pages of the newest schedule(); measured once the delay is over.
    void measure(const MergedPreview &merged);
    // Stops: no run starts, the figures of a run under way are dropped.
    void cancel();

signals:
    void estimatesChanged();
    void estimatingChanged();
    void estimateApproxChanged();

private:
    void startWhenReady();
    void setApprox(int run, bool approx);
    void fail(int run);
    void apply(int run, PDFCompressLevel level, qint64 bytes);
    void finish(int run);
    void setEstimating(bool on);
    void setEstimates(const QMap<PDFCompressLevel, qint64> &estimates, std::optional<bool> approx);

    const PDFMergeDocument &m_document;
    // The newest run; shared with the jobs, which stop once theirs is overtaken.
    std::shared_ptr<std::atomic<int>> m_run;
    MainThreadInbox m_inbox;
    ScheduledTask m_work;
    bool m_due = false; // the delay of the newest run is over
    std::optional<MergedPreview> m_merged; // the newest run's preview, until it is measured
    QMap<PDFCompressLevel, qint64> m_estimates;
    bool m_estimating = false;
    bool m_estimateApprox = false;
};

} // namespace qb
