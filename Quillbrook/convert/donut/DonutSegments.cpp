/*
 * Turns a selection of files into ring segments: the overload taking paths selects the applicable
 * presets and passes them, with the number of files, to the overload that adds the compress
 * segment and its formats.
 */
#include "DonutSegments.h"

#include "EngineSet.h"

namespace qb {

DonutSegments donutSegments(const QStringList &paths, DonutMode mode, const EngineSet &engines,
                            const QSet<QString> &disabled)
{
    return donutSegments(ConvertPreset::applicable(paths, engines, disabled), int(paths.size()), mode, engines);
}

DonutSegments donutSegments(QList<ConvertPreset> presets, int fileCount, DonutMode mode, const EngineSet &engines)
{
    if (fileCount < 2 || mode == DonutMode::replaceOriginal)
        return {std::move(presets), std::nullopt, {}};
    QList<ArchiveFormat> formats;
    for (ArchiveFormat format : allArchiveFormats()) {
        if (isAvailable(format, engines))
            formats.append(format);
    }
    // With the list exactly at the limit one preset is removed, so the prepend below ends at the
    // limit again.
    if (presets.size() >= kMaxDonutPresets) {
        // The mixed presets stay: the last regular one gives its place.
        qsizetype drop = presets.size() - 1;
        // When every id starts with "mx.", the last preset goes after all.
        for (qsizetype i = presets.size() - 1; i >= 0; --i) {
            if (!presets.at(i).id.startsWith(QLatin1String("mx."))) {
                drop = i;
                break;
            }
        }
        presets.removeAt(drop);
    }
    presets.prepend(ConvertPreset::compressRing());
    return {std::move(presets), 0, std::move(formats)};
}

} // namespace qb
