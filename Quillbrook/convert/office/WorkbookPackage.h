#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace qb {

// Limits on what a workbook may unpack to; a workbook beyond them is refused whole.
struct PackageLimits {
    qint64 entryBytes = 512ll << 20; // one part
    qint64 totalBytes = 1024ll << 20; // all parts together
    int entries = 20000;
};

// Unpacks a workbook (a ZIP package) into the empty folder `stage`. Only plain files and folders
// with relative names are accepted: an entry named with "..", an absolute path, a link or any
// other special file refuses the whole workbook, as does a part or a total beyond the limits.
// Nothing is ever written outside `stage`. Gives the reason when refused or broken.
std::optional<QString> unpackWorkbook(const QString &workbook, const QString &stage, const PackageLimits &limits = {});

// Packs the contents of `stage` into a new ZIP file `output`, entries named by their paths
// relative to `stage`; symbolic links are stored as links, never followed. Gives the reason
// when it fails.
std::optional<QString> packWorkbook(const QString &stage, const QString &output);

} // namespace qb
