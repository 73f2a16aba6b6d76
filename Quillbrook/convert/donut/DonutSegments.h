#pragma once

#include "ArchiveFormat.h"
#include "ConvertPreset.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>

namespace qb {

struct EngineSet;

// What the ring offers for one drag: its segments, where the compress segment sits and the
// archive formats of the outer ring.
struct DonutSegments {
    QList<ConvertPreset> presets;
    std::optional<int> compressIndex;
    QList<ArchiveFormat> ringFormats;
};

// The segments for dragged files in a mode. Several files kept as they are get the compress
// segment first (12 o'clock) and the outer ring of the formats that can be made here; the ring
// never passes twelve segments, so one regular preset (the last) makes room for it.
DonutSegments donutSegments(const QStringList &paths, DonutMode mode, const EngineSet &engines,
                            const QSet<QString> &disabled);
// The same over presets already selected for the files.
DonutSegments donutSegments(QList<ConvertPreset> presets, int fileCount, DonutMode mode, const EngineSet &engines);

} // namespace qb
