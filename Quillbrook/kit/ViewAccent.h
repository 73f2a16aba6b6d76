#pragma once

#include <QColor>

class QWidget;

namespace qb {

// The tint of a whole view tree (the settings window takes the selected pane's accent).
// Blocks read it when they paint; without one set above them they use the system accent.
QColor accentColor(const QWidget *widget);
void setAccentColor(QWidget *root, const QColor &accent);

} // namespace qb
