#pragma once

#include <QString>

namespace qb {

// Texts the desktop services give in their errors, ready to show.
QString windowGoneText();
QString keyTakenText(const QString &chord);

} // namespace qb
