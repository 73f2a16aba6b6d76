#pragma once

#include "PreviewResult.h"

#include <QByteArray>
#include <optional>

namespace qb {

// A listing as bytes, so the helper process that reads an archive can hand it to the window's
// process; nothing when the bytes are not a whole listing.
QByteArray encodePreviewResult(const PreviewResult &result);
std::optional<PreviewResult> decodePreviewResult(const QByteArray &bytes);

} // namespace qb
