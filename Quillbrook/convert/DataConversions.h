#pragma once

#include "ConvertAction.h"
#include "ConvertError.h"
#include "ConvertOutcome.h"

namespace qb {

// Converts one structured data file (JSON, property list, CSV, TSV) into the job folder.
// JSON is written with forward slashes escaped; pretty output has its keys sorted and is
// indented by two spaces, compact output keeps the source's key order.
ConvertResult<Produced> convertData(const QString &source, const QString &jobFolder, DataConv conversion);

} // namespace qb
