#include "ShelfItem.h"

#include <sys/stat.h>

#include <QFile>

namespace qb {

ShelfItem ShelfItem::make(const QUrl &url, bool isTemporary)
{
    ShelfItem item;
    item.id = QUuid::createUuid();
    item.url = url;
    item.isTemporary = isTemporary;
    // A link to a folder is shown as the folder, as the file manager shows it.
    struct stat info { };
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &info) != 0)
        return item;
    item.isDirectory = S_ISDIR(info.st_mode);
    if (!item.isDirectory)
        item.size = qint64(info.st_size);
    return item;
}

} // namespace qb
