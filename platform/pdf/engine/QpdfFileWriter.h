#pragma once

#include <QString>

class QPDF;

namespace qb {

// Writes a whole qpdf document to `path`; false, and no file left behind, on failure.
bool writeQpdfToFile(QPDF &qpdf, const QString &path);

} // namespace qb
