#pragma once

#include <QCache>
#include <QPixmap>
#include <QString>

namespace qb {

// Which shared icon a file shows: "dir:" for any folder not asked exactly, "path:<path>" for
// exact requests and for files named *.app, "ext:<lower-cased extension>" otherwise.
QString iconCacheKey(const QString &path, bool isDirectory, bool exact);

// File icons shared by extension, at most 160 of them, each 32 × 32. GUI thread only.
class IconCache final
{
    Q_DISABLE_COPY_MOVE(IconCache)
public:
    static constexpr int kCountLimit = 160;
    static constexpr int kIconSize = 32;

    static IconCache &shared();
    IconCache();

    QPixmap icon(const QString &path, bool isDirectory, bool exact);
    void removeAll() { m_cache.clear(); }
    int count() const { return int(m_cache.count()); }
    bool contains(const QString &key) const { return m_cache.contains(key); }

private:
    QPixmap makeIcon(const QString &key, const QString &path, const QString &extension) const;
    QCache<QString, QPixmap> m_cache;
};

} // namespace qb
