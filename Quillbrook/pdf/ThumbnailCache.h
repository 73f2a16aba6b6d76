#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <list>

namespace qb {

// Page thumbnails by key, least recently used dropped first once either the number of entries
// or their bytes pass the limit.
class ThumbnailCache final
{
public:
    explicit ThumbnailCache(int countLimit = 400, qint64 byteLimit = 64ll * 1024 * 1024);
    // A copy would point into the list it came from; a move keeps its entries in place.
    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;
    ThumbnailCache(ThumbnailCache &&) = default;
    ThumbnailCache &operator=(ThumbnailCache &&) = default;
    QImage object(const QString &key); // a null image when absent
    void insert(const QString &key, const QImage &image);
    void removeAll();
    int count() const { return int(m_order.size()); }
    qint64 bytes() const { return m_bytes; }

private:
    struct Entry {
        QString key;
        QImage image;
    };
    void evict();

    int m_countLimit;
    qint64 m_byteLimit;
    qint64 m_bytes = 0;
    std::list<Entry> m_order; // most recent first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace qb
