#pragma once

#include "ConvertError.h"
#include "ConvertOutcome.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace qb {

// A source's file name without its last extension ("report.final.pdf" → "report.final").
QString fileBaseName(const QString &path);

// Writes a route's result into the job folder under `name`; "Không ghi được file kết quả" when
// that fails.
ConvertResult<Produced> writeResult(const QString &jobFolder, const QString &name, const QByteArray &bytes);

// True only for an existing folder (a link to one counts).
bool isDirectoryURL(const QString &path);

// Asks for an archive's password on the GUI thread while the calling worker waits: the text
// entered (possibly empty), or nothing when the user cancelled.
std::optional<QString> askArchivePasswordOnMain(const QString &archive, bool retry);

} // namespace qb
