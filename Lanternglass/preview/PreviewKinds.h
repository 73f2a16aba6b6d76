#pragma once

#include <QString>

namespace qb {

// How a previewed path is listed: a folder (also anything that is not recognised as an
// archive, whose listing is then empty) or an archive.
enum class ListingKind { folder, archive };
ListingKind listingKind(const QString &path);

// How one file is shown inside the preview: drawn as an image, read as text, its PDF pages
// drawn, or only described (name, size, open with the default program).
enum class EntryPreviewKind { image, text, pdf, other };
EntryPreviewKind entryPreviewKind(const QString &path);

} // namespace qb
