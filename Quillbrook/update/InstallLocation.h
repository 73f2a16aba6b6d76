#pragma once

#include "UpdateError.h"

#include <QString>
#include <optional>

namespace qb {

// Where the program is installed. `make install` and the updater use one layout: a folder the
// user owns (by default ~/.local/opt/quillbrook) holding bin/Quillbrook, its plug-ins below
// bin/PlugIns and a marker file; ~/.local/bin/quillbrook links to the program. Only such a
// folder is ever replaced: a build folder or a system package has no marker.
namespace InstallLocation {

inline const QString kMarkerName = QStringLiteral(".quillbrook-install");
inline const QString kProgramPath = QStringLiteral("bin/Quillbrook");

// The install folder whose bin/Quillbrook is `executable`, when it carries the marker.
std::optional<QString> rootOf(const QString &executable);
// The install folder of the running program.
std::optional<QString> current();
// Writes the marker into `root`.
UpdateStatus writeMarker(const QString &root);
// Whether the user may replace `root`: write both it and the folder that holds it.
bool isReplaceable(const QString &root);

} // namespace InstallLocation
} // namespace qb
