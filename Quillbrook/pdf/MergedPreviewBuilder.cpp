#include "MergedPreviewBuilder.h"

#include "MergedDocumentBuilder.h"
#include "WorkerPool.h"

namespace qb {

namespace {

MergedPreview writeMerged(const QList<MergeSource> &sources, const QList<MergePage> &slotList,
                          const std::function<bool()> &stopped)
{
    const PdfDocument merged = buildMergedDocument(sources, slotList, stopped);
    if (merged.isNull() || stopped())
        return {};
    const auto bytes = merged.writeToMemory();
    if (!bytes)
        return {};
    return {*bytes, merged.pageCount()};
}

} // namespace

MergedPreviewBuilder::MergedPreviewBuilder(QObject *parent)
    : QObject(parent)
    , m_token(std::make_shared<std::atomic<int>>(0))
{ }

MergedPreviewBuilder::~MergedPreviewBuilder()
{
    ++*m_token; // a build under way stops at its next page
}

void MergedPreviewBuilder::request(const QList<MergeSource> &sources, const QList<MergePage> &slotList)
{
    m_waiting = Request{++*m_token, sources, slotList};
    startNext();
}

void MergedPreviewBuilder::cancel()
{
    ++*m_token;
    m_waiting.reset();
}

void MergedPreviewBuilder::startNext()
{
    if (m_building || !m_waiting)
        return;
    Request next = std::move(*m_waiting);
    m_waiting.reset();
    m_building = true;
    // `this` is used only in the call the inbox delivers, which never outlives this object.
    runInBackground([this, sender = m_inbox.sender(), current = m_token, next = std::move(next)]() mutable {
        const int token = next.token;
        const MergedPreview preview
            = writeMerged(next.sources, next.slotList, [&current, token] { return current->load() != token; });
        // Let go here, before the result is told: these may be the last copies, and freeing a
        // document is slow.
        next.sources.clear();
        sender.post([this, token, preview] { finish(token, preview); });
    });
}

void MergedPreviewBuilder::finish(int token, const MergedPreview &preview)
{
    m_building = false;
    if (token == m_token->load())
        emit ready(preview);
    startNext();
}

} // namespace qb

#include "moc_MergedPreviewBuilder.cpp"
