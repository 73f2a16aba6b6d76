/*
 * Translates between Qt's image format names and type identifiers through one table, and derives
 * the writable types from it. The set is filled by passing the name of each installed Qt writer
 * through the table, so a format without a row is left out even when Qt can write it.
 */
#include "ImageTypes.h"

#include "HeifHelper.h"

#include <QImageWriter>

namespace qb {
namespace {

struct TypeName {
    const char *type;
    const char *format;
};

// Qt's format names for the identifiers the presets and the image route use.
const TypeName kTypes[] = {
    {"public.png", "png"},
    {"public.jpeg", "jpeg"},
    {"public.tiff", "tiff"},
    {"com.microsoft.bmp", "bmp"},
    {"com.compuserve.gif", "gif"},
    {"com.microsoft.ico", "ico"},
    {"org.webmproject.webp", "webp"},
    {"com.apple.icns", "icns"},
    {"public.jpeg-2000", "jp2"},
    {"com.truevision.tga-image", "tga"},
};

} // namespace

QString imageTypeForQtFormat(const QByteArray &format)
{
    const QByteArray lower = format.toLower();
    for (const TypeName &name : kTypes) {
        if (lower == name.format)
            return QString::fromLatin1(name.type);
    }
    // The table holds one spelling per type, so Qt's short names are matched here; the way back
    // yields "jpeg" and "tiff".
    if (lower == "jpg")
        return QStringLiteral("public.jpeg");
    if (lower == "tif")
        return QStringLiteral("public.tiff");
    return {};
}

QByteArray qtFormatForImageType(const QString &type)
{
    for (const TypeName &name : kTypes) {
        if (type == QLatin1String(name.type))
            return name.format;
    }
    return {};
}

const QSet<QString> &writableImageTypes()
{
    static const QSet<QString> types = [] {
        QSet<QString> set;
        for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
            const QString type = imageTypeForQtFormat(format);
            if (!type.isEmpty())
                set.insert(type);
        }
        // HEIC has no row in the table: it is writable through the helper, and
        // `qtFormatForImageType` returns empty for it.
        if (HeifHelper::isPresent())
            set.insert(QStringLiteral("public.heic"));
        return set;
    }();
    return types;
}

} // namespace qb
