#pragma once

#include <QByteArrayView>
#include <QString>

namespace qb {

// Whether a JPEG reaches the end-of-image marker of its main picture. The decoder only warns
// about a cut-off file and fills the missing part with grey, so the file is walked here: marker
// segments by their length, entropy-coded data up to the next real marker. Data after the end
// marker (camera trailers, further pictures) is allowed.
bool jpegIsComplete(QByteArrayView bytes);

// The same for a file; false when it cannot be read.
bool jpegFileIsComplete(const QString &path);

} // namespace qb
