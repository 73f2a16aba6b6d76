#include "SourcePalette.h"

#include <array>

namespace qb {

QColor sourceColor(int colorIndex)
{
    // blue, orange, green, pink, purple, teal, red, indigo, brown, mint
    static const std::array<QColor, 10> palette{
        QColor(0, 122, 255),  QColor(255, 149, 0), QColor(40, 205, 65), QColor(255, 45, 85),  QColor(175, 82, 222),
        QColor(48, 176, 199), QColor(255, 59, 48), QColor(88, 86, 214), QColor(162, 132, 94), QColor(0, 199, 190)};
    return palette[size_t(((colorIndex % 10) + 10) % 10)];
}

} // namespace qb
