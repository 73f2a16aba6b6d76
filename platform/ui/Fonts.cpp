#include "Fonts.h"

namespace qb {

QFont uiFont(qreal points, QFont::Weight weight, FontDesign design)
{
    // Noto Sans and Noto Sans Mono carry every Vietnamese letter with its stacked marks; the
    // rounded design has no separate family here and uses the same face.
    QFont font(design == FontDesign::monospaced ? QStringLiteral("Noto Sans Mono") : QStringLiteral("Noto Sans"));
    font.setStyleHint(design == FontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(points)));
    font.setWeight(weight);
    return font;
}

} // namespace qb
