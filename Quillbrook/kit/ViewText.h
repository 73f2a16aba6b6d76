#pragma once

#include "Fonts.h"

#include <QColor>
#include <QLabel>

namespace qb {

// A label drawn in `font` and `color` on a transparent background.
QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// The same label taking the width it is offered and as many lines as it needs.
QLabel *makeWrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
void setLabelColor(QLabel *label, const QColor &color);

} // namespace qb
