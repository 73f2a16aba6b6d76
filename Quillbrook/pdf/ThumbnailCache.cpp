/*
 * A list holds the images in order of use and a hash maps each key to its list node, so lookup,
 * reordering and eviction need no search. List, hash and byte total must change together.
 */
#include "ThumbnailCache.h"

namespace qb {

ThumbnailCache::ThumbnailCache(int countLimit, qint64 byteLimit)
    : m_countLimit(countLimit)
    , m_byteLimit(byteLimit)
{ }

QImage ThumbnailCache::object(const QString &key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return {};
    // splice relinks the node without copying it, so the iterator kept in the index stays valid.
    m_order.splice(m_order.begin(), m_order, *it);
    return m_order.front().image;
}

void ThumbnailCache::insert(const QString &key, const QImage &image)
{
    // An existing key is taken out first, so its old bytes are not counted twice.
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_bytes -= (*it)->image.sizeInBytes();
        m_order.erase(*it);
        m_index.remove(key);
    }
    m_order.push_front({key, image});
    m_index.insert(key, m_order.begin());
    m_bytes += image.sizeInBytes();
    evict();
}

void ThumbnailCache::removeAll()
{
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
}

void ThumbnailCache::evict()
{
    // The newest entry always stays, even when it alone is over the byte limit.
    while (m_order.size() > 1 && (int(m_order.size()) > m_countLimit || m_bytes > m_byteLimit)) {
        m_bytes -= m_order.back().image.sizeInBytes();
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
}

} // namespace qb
