/*
 * Looks up file icons through a bounded cache. A request is first reduced to a key, which decides
 * how widely its icon is shared; on a miss the same key selects how the icon is made, and the
 * result is stored under it. The key prefixes therefore have to agree between iconCacheKey and
 * makeIcon.
 */
#include "IconCache.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace qb {
namespace {

QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

QString iconCacheKey(const QString &path, bool isDirectory, bool exact)
{
    const QString ext = extensionOf(path);
    // Tested first, so a folder gets its own path key only on an exact request. Otherwise
    // "/a/Report.PDF" gives "ext:pdf", and a name without a dot gives "ext:".
    if (isDirectory && !exact)
        return QStringLiteral("dir:");
    if (isDirectory || exact || ext == QLatin1String("app"))
        return QStringLiteral("path:") + path;
    return QStringLiteral("ext:") + ext;
}

IconCache &IconCache::shared()
{
    // Never deleted, so its pixmaps are not destroyed during static destruction, when the
    // application object may be gone.
    static IconCache *instance = new IconCache;
    return *instance;
}

IconCache::IconCache()
    : m_cache(kCountLimit)
{ }

QPixmap IconCache::icon(const QString &path, bool isDirectory, bool exact)
{
    const QString key = iconCacheKey(path, isDirectory, exact);
    if (QPixmap *cached = m_cache.object(key))
        return *cached;
    auto *pixmap = new QPixmap(makeIcon(key, path, extensionOf(path)));
    // Copied before the insert, because the cache then owns the pointer and may delete it. Each
    // entry costs 1, which makes the cache's cost limit a count of icons.
    const QPixmap result = *pixmap;
    m_cache.insert(key, pixmap, 1);
    return result;
}

QPixmap IconCache::makeIcon(const QString &key, const QString &path, const QString &extension) const
{
    QFileIconProvider provider;
    QIcon icon;
    if (key == QLatin1String("dir:")) {
        icon = provider.icon(QFileIconProvider::Folder);
    } else if (key.startsWith(QLatin1String("path:"))) {
        icon = provider.icon(QFileInfo(path));
    } else {
        // The icon of the extension's content type; plain data when none is known.
        const QMimeType type
            = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        // The type comes from the extension alone, through a made-up file name, so the file is not
        // opened. An unknown extension yields the default type and falls through to the generic
        // file icon.
        if (!extension.isEmpty() && type.isValid() && !type.isDefault())
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = provider.icon(QFileIconProvider::File);
    }
    QPixmap pixmap = icon.pixmap(QSize(kIconSize, kIconSize));
    if (pixmap.isNull()) {
        pixmap = QPixmap(kIconSize, kIconSize);
        pixmap.fill(Qt::transparent);
    }
    // Sizes are compared without the pixel ratio but scaled in device pixels: at ratio 2 the
    // target is 64 × 64. An icon that is not square reaches the target only on its longer side.
    if (pixmap.deviceIndependentSize() != QSizeF(kIconSize, kIconSize))
        pixmap = pixmap.scaled(QSize(kIconSize, kIconSize) * pixmap.devicePixelRatio(), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    return pixmap;
}

} // namespace qb
