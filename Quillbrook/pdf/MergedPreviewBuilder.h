#pragma once

#include "MainThreadInbox.h"
#include "MergeSource.h"
#include "MergedPreview.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>
#include <optional>

namespace qb {

// Builds the merged preview of an arrangement and writes it out on the worker pool, one build at
// a time: a request made while one runs waits for it, replacing any request already waiting. A
// build overtaken by a newer request stops early and its result is dropped, so ready() carries
// only the newest arrangement. GUI thread only.
class MergedPreviewBuilder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MergedPreviewBuilder)

public:
    explicit MergedPreviewBuilder(QObject *parent = nullptr);
    ~MergedPreviewBuilder() override;

    void request(const QList<MergeSource> &sources, const QList<MergePage> &slotList);
    // Drops the request waiting and the result of the build under way.
    void cancel();
    // True from a request until its result is ready or dropped.
    bool isPending() const { return m_building || m_waiting.has_value(); }

signals:
    void ready(const MergedPreview &preview);

private:
    struct Request {
        int token = 0;
        QList<MergeSource> sources;
        QList<MergePage> slotList;
    };
    void startNext();
    void finish(int token, const MergedPreview &preview);

    // The newest request; shared with the builds, which stop once theirs is overtaken.
    std::shared_ptr<std::atomic<int>> m_token;
    std::optional<Request> m_waiting;
    bool m_building = false;
    MainThreadInbox m_inbox;
};

} // namespace qb
