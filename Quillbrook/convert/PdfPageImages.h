#pragma once

#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QList>

namespace qb {

// Every page of a PDF as an image file in the job folder ("report-1.png", … or "report.png" for a
// one-page document), two pixels per point and at most 4096 pixels on the longer side, the page
// turned as it is shown.
ConvertResult<QList<Produced>> renderPDFPagesToImages(const QString &source, const QString &jobFolder,
                                                      const QString &type, const QString &ext,
                                                      const ConvertOptions &options);

} // namespace qb
