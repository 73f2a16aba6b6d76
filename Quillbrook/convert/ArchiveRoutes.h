#pragma once

#include "ArchiveFormat.h"
#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QString>
#include <QStringList>

namespace qb {

// Unpacks one archive into the job folder, asking for its password when it needs one. A single
// top folder is handed back as itself (not a folder inside a folder named after the archive);
// anything else comes back as one folder named after the archive.
ConvertResult<Produced> extractArchive(const QString &source, const QString &jobFolder, const ConvertOptions &options);

// One file or folder packed into a ZIP or TAR.GZ archive named after it.
ConvertResult<Produced> compressEach(const QString &source, const QString &jobFolder, const ConvertOptions &options,
                                     ArchiveFormat format);

// Every dropped item in one ZIP archive: named after the item when there is one, "Lưu trữ"
// (translated) when there are several.
ConvertResult<Produced> zipAllIntoOne(const QStringList &sources, const QString &jobFolder,
                                      const ConvertOptions &options);

} // namespace qb
