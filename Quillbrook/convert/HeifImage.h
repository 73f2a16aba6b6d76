#pragma once

#include <QImage>
#include <QString>

namespace qb {

// HEIC through libheif, which Qt's image plug-ins do not cover.
bool isHeifFile(const QString &path);
// The primary image with its rotation and mirroring applied; null when it cannot be decoded.
QImage readHeif(const QString &path);
// Writes the image as HEIC with a lossy quality of 0…1; false on failure.
bool writeHeif(const QImage &image, const QString &path, double quality);

} // namespace qb
