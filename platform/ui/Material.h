#pragma once

#include <QColor>

namespace qb {

// The translucent backgrounds the views use. There is no compositor blur to rely on, so a
// material is a translucent fill tuned to read like the blurred surface it stands for.
enum class Material { sidebar, hudWindow, ultraThin, popover, windowBackground };
enum class BlendingMode { behindWindow, withinWindow };
enum class MaterialState { followsWindow, active, inactive };

QColor materialFill(Material material);

} // namespace qb
