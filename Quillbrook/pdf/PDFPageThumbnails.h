#pragma once

#include "MainThreadInbox.h"
#include "MergeSource.h"
#include "ThumbnailCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <deque>
#include <memory>

namespace qb {

class PDFMergeDocument;
class CancelToken;
class PdfPageDrawer;

// Thumbnails of a merge's page slots, rendered from their sources at most 240 x 320 pixels
// and kept in a bounded cache under thumbnailKey(), so slots of one source page share one image.
// Pages are drawn on the worker pool, one at a time, newest request first: thumbnail() answers
// from the cache at once and queues what is missing; thumbnailReady() follows when it is there.
// Each source's pages are drawn by its own page helper (PdfPageDrawer), kept for the sources
// drawn last, so a page that would draw for minutes is stopped at the time limit and says so.
// GUI thread only.
class PDFPageThumbnails final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PDFPageThumbnails)

public:
    // Requests beyond this many wait no longer: the oldest are forgotten (the pages scrolled
    // past), and asked for again when they are drawn again.
    static constexpr int waitingLimit = 256;

    explicit PDFPageThumbnails(const PDFMergeDocument &document, QObject *parent = nullptr);
    ~PDFPageThumbnails() override;

    // The cached image, or a null one while it is being made, for a blank slot and for a page
    // that cannot be drawn.
    QImage thumbnail(const MergePage &page);
    // True while the slot's image is asked for but not made yet.
    bool isPending(const MergePage &page) const { return m_queued.contains(thumbnailKey(page)); }
    // Why a page of a source has no image, in words ready to show; empty while it has one, is
    // being made, or for a blank slot.
    QString problem(const MergePage &page) const { return m_problems.value(thumbnailKey(page)); }
    // Page helpers are kept for this many sources, those drawn last.
    static constexpr int helperLimit = 3;
    // Forgets every image and every request, and ends the render under way.
    void removeAll() { takeAll(); }
    // As removeAll(), handing the images over so that the caller chooses where they are freed.
    ThumbnailCache takeAll();

signals:
    void thumbnailReady(const QString &key);

private:
    struct Request {
        QString key;
        QUuid sourceID;
        int pageIndex = 0;
    };
    void startNext();
    void finish(int generation, const QString &key, const QImage &image, const QString &problem);
    std::shared_ptr<PdfPageDrawer> drawerFor(const QUuid &sourceID, const PdfDocument &document);

    const PDFMergeDocument &m_document;
    ThumbnailCache m_cache;
    std::deque<Request> m_waiting; // newest first
    QSet<QString> m_queued; // waiting or being drawn
    QHash<QString, QString> m_problems; // pages that were not drawn, and why
    // Helpers of the sources drawn last, the newest first.
    std::deque<std::pair<QUuid, std::shared_ptr<PdfPageDrawer>>> m_drawers;
    std::shared_ptr<CancelToken> m_active; // ends the draw under way
    bool m_rendering = false;
    int m_generation = 0;
    MainThreadInbox m_inbox;
};

} // namespace qb
