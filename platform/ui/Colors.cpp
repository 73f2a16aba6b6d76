/*
 * Supplies the fixed palette: named tints as opaque RGB values, label and separator styles as
 * black with varying alpha, and a helper that scales a colour's opacity. Nothing is read from the
 * desktop theme, so a colour is the same on each call.
 */
#include "Colors.h"

namespace qb::Colors {

QColor system(SystemColor color)
{
    switch (color) {
    case SystemColor::gray: return QColor(0x8e, 0x8e, 0x93);
    case SystemColor::blue: return QColor(0x00, 0x7a, 0xff);
    case SystemColor::purple: return QColor(0xaf, 0x52, 0xde);
    case SystemColor::orange: return QColor(0xff, 0x95, 0x00);
    case SystemColor::teal: return QColor(0x30, 0xb0, 0xc7);
    case SystemColor::pink: return QColor(0xff, 0x2d, 0x55);
    case SystemColor::green: return QColor(0x28, 0xc8, 0x40);
    case SystemColor::indigo: return QColor(0x58, 0x56, 0xd6);
    case SystemColor::red: return QColor(0xff, 0x3b, 0x30);
    case SystemColor::yellow: return QColor(0xff, 0xcc, 0x00);
    }
    // Reached only by a value outside the enumerators, which then shows as gray.
    return QColor(0x8e, 0x8e, 0x93);
}

QColor accent()
{
    return system(SystemColor::blue);
}
QColor primary()
{
    // Alpha runs to 255, so 217 is about 85% opaque; secondary has about 50%, tertiary 26% and the
    // separator 10%.
    return QColor(0, 0, 0, 217);
}
QColor secondary()
{
    return QColor(0, 0, 0, 128);
}
QColor tertiary()
{
    return QColor(0, 0, 0, 66);
}
QColor windowBackground()
{
    return QColor(0xec, 0xec, 0xec);
}
QColor controlBackground()
{
    return QColor(0xff, 0xff, 0xff);
}
QColor separator()
{
    return QColor(0, 0, 0, 26);
}

QColor at(const QColor &color, qreal opacity)
{
    QColor result = color;
    // Scales the opacity already there: secondary() at 0.5 goes from about 0.5 to 0.25. The bound
    // keeps a factor above 1 or below 0 within the range setAlphaF accepts.
    result.setAlphaF(qBound(0.0, color.alphaF() * opacity, 1.0));
    return result;
}

} // namespace qb::Colors
