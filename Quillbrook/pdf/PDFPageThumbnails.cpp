#include "PDFPageThumbnails.h"

#include "PDFMergeDocument.h"
#include "WorkerPool.h"

namespace qb {

PDFPageThumbnails::PDFPageThumbnails(const PDFMergeDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{ }

QImage PDFPageThumbnails::thumbnail(const MergePage &page)
{
    if (page.isBlank())
        return {};
    const QString key = thumbnailKey(page);
    if (QImage cached = m_cache.object(key); !cached.isNull())
        return cached;
    if (m_failed.contains(key))
        return {};
    if (m_queued.contains(key)) {
        // Asked for again: it is on screen, so it moves to the front.
        const auto it
            = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Request &r) { return r.key == key; });
        if (it != m_waiting.end() && it != m_waiting.begin()) {
            const Request moved = *it;
            m_waiting.erase(it);
            m_waiting.push_front(moved);
        }
        return {};
    }
    m_waiting.push_front({key, page.sourceID, page.pageIndex});
    m_queued.insert(key);
    while (m_waiting.size() > size_t(waitingLimit)) {
        m_queued.remove(m_waiting.back().key);
        m_waiting.pop_back();
    }
    startNext();
    return {};
}

ThumbnailCache PDFPageThumbnails::takeAll()
{
    ++m_generation;
    m_waiting.clear();
    m_queued.clear();
    m_failed.clear();
    return std::exchange(m_cache, ThumbnailCache());
}

void PDFPageThumbnails::startNext()
{
    while (!m_rendering && !m_waiting.empty()) {
        const Request next = m_waiting.front();
        m_waiting.pop_front();
        // A source removed since the request is not drawn (and its file not held for it).
        const MergeSource *s = m_document.source(next.sourceID);
        const QSizeF shown = s ? s->document.displayedSize(next.pageIndex) : QSizeF();
        if (!s || next.pageIndex < 0 || next.pageIndex >= s->document.pageCount() || shown.isEmpty()) {
            m_queued.remove(next.key);
            continue;
        }
        const QSize pixels = shown.scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
        m_rendering = true;
        runInBackground([sender = m_inbox.sender(), generation = m_generation, key = next.key, document = s->document,
                         index = next.pageIndex, pixels, this]() mutable {
            const QImage image = document.renderPage(index, pixels);
            // Let go here, before the result is told: this may be the last copy, and freeing a
            // document is slow.
            document = {};
            sender.post([this, generation, key, image] { finish(generation, key, image); });
        });
    }
}

void PDFPageThumbnails::finish(int generation, const QString &key, const QImage &image)
{
    m_rendering = false;
    if (generation == m_generation) {
        m_queued.remove(key);
        if (image.isNull()) {
            m_failed.insert(key);
        } else {
            m_cache.insert(key, image);
            emit thumbnailReady(key);
        }
    }
    startNext();
}

} // namespace qb
