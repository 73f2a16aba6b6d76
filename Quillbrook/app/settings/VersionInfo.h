#pragma once

#include <QString>

namespace qb {

// "v1.2 (34)".
QString versionLine();
// One line naming the program, its version and the system: "Name v1.2 (34) · Linux 6.1.0".
QString versionSummaryText();
// The processor architecture the program was built for, in the words users know.
QString architectureText();

} // namespace qb
