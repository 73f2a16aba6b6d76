#pragma once

#include <QString>

namespace qb {

// File names in the order a file manager shows them: case ignored, numbers compared by value
// ("Doc 2" before "doc 10"). Negative, zero or positive like strcmp.
int compareFileNames(const QString &a, const QString &b);

} // namespace qb
