#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

namespace qb {

// Gives a shelf's round title-bar button its face: `symbol` in `ink` on a disc of `fill`.
void setRoundFace(QAbstractButton *button, const QString &symbol, const QColor &ink, const QColor &fill);

} // namespace qb
