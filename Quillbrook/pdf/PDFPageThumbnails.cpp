#include "PDFPageThumbnails.h"

#include "CancelToken.h"
#include "PDFMergeDocument.h"
#include "PdfPageDrawer.h"
#include "WorkerPool.h"

namespace qb {

PDFPageThumbnails::PDFPageThumbnails(const PDFMergeDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{ }

PDFPageThumbnails::~PDFPageThumbnails()
{
    if (m_active)
        m_active->cancel();
}

QImage PDFPageThumbnails::thumbnail(const MergePage &page)
{
    if (page.isBlank())
        return {};
    const QString key = thumbnailKey(page);
    if (QImage cached = m_cache.object(key); !cached.isNull())
        return cached;
    if (m_problems.contains(key))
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
    m_problems.clear();
    if (m_active)
        m_active->cancel();
    m_drawers.clear();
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
        m_active = std::make_shared<CancelToken>();
        runInBackground([sender = m_inbox.sender(), generation = m_generation, key = next.key,
                         drawer = drawerFor(next.sourceID, s->document), cancel = m_active, index = next.pageIndex,
                         pixels, this]() mutable {
            PageDrawing drawing = drawer->draw(index, pixels, {std::nullopt, cancel.get(), {}});
            // Let go here, before the result is told: this may be the last holder, which waits
            // for its helper to end.
            drawer.reset();
            const QString problem = pageDrawProblem(drawing.status);
            sender.post([this, generation, key, image = std::move(drawing.image), problem] {
                finish(generation, key, image, problem);
            });
        });
    }
}

std::shared_ptr<PdfPageDrawer> PDFPageThumbnails::drawerFor(const QUuid &sourceID, const PdfDocument &document)
{
    const auto found
        = std::find_if(m_drawers.begin(), m_drawers.end(), [&](const auto &d) { return d.first == sourceID; });
    std::shared_ptr<PdfPageDrawer> drawer;
    if (found != m_drawers.end()) {
        drawer = found->second;
        m_drawers.erase(found);
    } else {
        // The very file the source opened, also after another is saved over it.
        drawer = std::make_shared<PdfPageDrawer>(document);
    }
    m_drawers.emplace_front(sourceID, drawer);
    // The helper of a source not drawn lately ends with its drawer; a draw of it under way
    // holds it until done.
    while (m_drawers.size() > size_t(helperLimit))
        m_drawers.pop_back();
    return drawer;
}

void PDFPageThumbnails::finish(int generation, const QString &key, const QImage &image, const QString &problem)
{
    m_rendering = false;
    m_active.reset();
    if (generation == m_generation) {
        m_queued.remove(key);
        if (image.isNull()) {
            m_problems.insert(key, problem.isEmpty() ? pageDrawProblem(PageDrawStatus::failed) : problem);
        } else {
            m_cache.insert(key, image);
            emit thumbnailReady(key);
        }
    }
    startNext();
}

} // namespace qb

#include "moc_PDFPageThumbnails.cpp"
