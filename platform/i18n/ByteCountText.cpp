/*
 * Turns a byte count into a short size text by dividing by 1000 until the rounded number fits
 * below 1000, then writes it with the interface locale's decimal mark.
 */
#include "ByteCountText.h"

#include "CurrentLanguage.h"
#include "Localized.h"

#include <QLocale>
#include <array>

namespace qb {

QString byteCountText(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 KB");
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    // The sign stays in the shown number, but the magnitude picks the singular, so -1 counts as
    // one.
    if (magnitude < 1000)
        return localizedCount(QStringLiteral("%@ byte"), magnitude, {QString::number(bytes)});

    static const std::array<const char *, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000.0;
    size_t unit = 0;
    // The limit is 999.5 because 'f' formatting rounds: 999,600 bytes would read "1000 KB", so it
    // moves on to 0.9996 MB and shows as "1 MB".
    while (unit + 1 < units.size() && (value >= 999.5 || value <= -999.5)) {
        value /= 1000.0;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QLocale locale = interfaceLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString number = locale.toString(value, 'f', decimals);
    // Whole KB must skip this trimming, or "100" would shrink to "1"; 2,000,000 bytes goes from
    // "2.0" through "2." to "2".
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace qb
