/*
 * Maps each material to a fixed fill colour; only the window background is opaque.
 */
#include "Material.h"

namespace qb {

QColor materialFill(Material material)
{
    switch (material) {
    case Material::sidebar: return QColor(0xf2, 0xf2, 0xf4, 235);
    case Material::hudWindow: return QColor(0xf7, 0xf7, 0xf9, 240);
    case Material::ultraThin: return QColor(0xff, 0xff, 0xff, 90);
    case Material::popover: return QColor(0xfa, 0xfa, 0xfa, 245);
    case Material::windowBackground: return QColor(0xec, 0xec, 0xec, 255);
    }
    // Reached only for a value outside the enum.
    return QColor(0xf2, 0xf2, 0xf4, 235);
}

} // namespace qb
