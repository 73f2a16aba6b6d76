#pragma once

#include "ConvertAction.h"
#include "ConvertError.h"
#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QImage>
#include <QSet>

namespace qb {

// Re-encodes one image: scaled (the longer side times `action.scale`, at least 1 pixel; icons at
// most 256), turned by its orientation, made grey, flattened onto white for formats without
// transparency, written with the preset's or the run's lossy quality.
ConvertResult<Produced> convertImage(const QString &source, const QString &jobFolder, const ConvertAction &action,
                                     const ConvertOptions &options);
ConvertResult<Produced> convertImage(const QString &source, const QString &jobFolder, const ConvertAction &action,
                                     const ConvertOptions &options, const QSet<QString> &writableTypes);

// One image as a one-page PDF the size of the image.
ConvertResult<Produced> convertImageToPDF(const QString &source, const QString &jobFolder,
                                          const ConvertOptions &options = {});

// The type and extension to write: the action's own, or for the keep-format presets the
// source's format (JPEG, PNG, TIFF, BMP, GIF, HEIC when writable), PNG for anything else.
std::pair<QString, QString> outputImageType(const QString &source, const QString &type, const QString &ext,
                                            const QSet<QString> &writableTypes);

// An image with transparency drawn over opaque white; others unchanged.
QImage flattenAlpha(const QImage &image);

} // namespace qb
