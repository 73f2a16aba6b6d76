#pragma once

#include <QString>

namespace qb::bench {

// A folder of mixed content for archive benchmarks: 10,000 small text files (about 20 MiB) in
// folders of 100, 40 medium ones (2 MiB each), and large files of at most `largeChunkMiB` for
// the rest up to `totalMiB`, alternating text and random bytes. Seeded, so every run is alike.
bool makeMixedFolder(const QString &root, qint64 totalMiB, qint64 largeChunkMiB);

} // namespace qb::bench
