#pragma once

#include "ConvertError.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace qb {

class CancelToken;

// HEIC through the helper `quillbrook-heif` (heif/HeifProtocol.h): libheif can neither report
// progress nor be stopped while it encodes, and a large photo takes minutes and a gigabyte, so
// every picture is encoded and decoded in a process of its own, bounded in memory and time,
// ended at once on cancel. This process links no libheif.
namespace HeifHelper {

// The helper beside the program, in the build folder as after installing.
QString program();
// Another helper for this process (tests); empty restores the one beside the program.
void setProgram(const QString &path);
bool isPresent();

} // namespace HeifHelper

bool isHeifFile(const QString &path);

// What one helper run may use.
struct HeifBounds {
    quint64 memory = 0; // address space, bytes
    std::chrono::milliseconds time{0};
};
// Encoding grows with the pixels; decoding with the largest picture this process accepts.
HeifBounds heifEncodeBounds(QSize pixels);
HeifBounds heifDecodeBounds(qint64 fileBytes);
// How long encoding is expected to take on a desktop machine, shown beside the time taken.
std::chrono::seconds heifEncodeEstimate(QSize pixels);

// What a caller hands a helper run.
struct HeifRun {
    CancelToken *cancel = nullptr; // cancelling ends the helper at once
    // Told, on the calling thread, what the run is doing, in words made again in the interface
    // language of whenever they are shown.
    std::function<void(const LiveText &stage)> reportStage;
    std::optional<HeifBounds> bounds; // none: the standard bounds for the picture
};

// The picture, turned as it is shown; opaque pictures come without an alpha channel.
ConvertResult<QImage> readHeif(const QString &path, const HeifRun &run = {});
// Writes the picture as HEIC with a lossy quality of 0…1. The file appears whole or not at all.
std::optional<ConvertError> writeHeif(const QImage &image, const QString &path, double quality,
                                      const HeifRun &run = {});

} // namespace qb
