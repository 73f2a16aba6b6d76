#pragma once

#include <QSet>
#include <QString>

namespace qb {

// The image type identifiers ("public.png", "public.jpeg", …) this machine can write: Qt's image
// writers that are installed, plus "public.heic" when the HEIC helper is installed beside the
// program (libheif on this system brings its HEVC encoder). Built once.
const QSet<QString> &writableImageTypes();

// The identifier for a Qt image format name ("jpeg" → "public.jpeg"); empty when it has none.
QString imageTypeForQtFormat(const QByteArray &format);
// The Qt image format name that writes an identifier ("public.jpeg" → "jpeg"); empty when none.
QByteArray qtFormatForImageType(const QString &type);

} // namespace qb
