/*
 * Formats a byte count with one decimal in Qt's default locale.
 */
#include "ByteCountText.h"

#include <QLocale>

namespace qb {

QString byteCountText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace qb
