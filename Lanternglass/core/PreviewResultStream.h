#pragma once

#include "PreviewResult.h"

#include <QByteArray>
#include <QIODevice>
#include <optional>

namespace qb {

// A listing as bytes, so the helper process that reads an archive can hand it to the window's
// process; nothing when the bytes are not a whole listing.
QByteArray encodePreviewResult(const PreviewResult &result);
// The same bytes written to `device`; false when a write failed.
bool writePreviewResult(const PreviewResult &result, QIODevice &device);
std::optional<PreviewResult> decodePreviewResult(const QByteArray &bytes);

} // namespace qb
