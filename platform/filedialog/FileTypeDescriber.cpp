#include "FileTypeDescriber.h"

#include "FileTypeName.h"

#include <QMimeDatabase>

namespace qb {

FileTypeDescriber &FileTypeDescriber::shared()
{
    static auto *describer = new FileTypeDescriber;
    return *describer;
}

QString FileTypeDescriber::type(const QFileInfo &info) const
{
    // Folders and the rest keep Qt's words, which Qt's catalogue translates.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return fileTypeName(QMimeDatabase().mimeTypeForFile(info));
}

} // namespace qb
