/*
 * Picks the presets to offer for a set of paths. select() finds the category of each path, drops
 * disabled presets, splits the rest into regular and mixed ones, keeps those that isApplicable()
 * accepts and then cuts the regular ones so that the mixed ones fit. applicable() is select() over
 * the full catalogue, and the shorter overloads fill in the writable image types.
 */
#include "ConvertPreset.h"
#include "EngineSet.h"
#include "ImageTypes.h"

#include <algorithm>

namespace qb {
namespace {

using Kind = ConvertAction::Kind;

QSet<QString> folded(const QSet<QString> &extensions)
{
    QSet<QString> result;
    for (const QString &ext : extensions)
        result.insert(normalizeExt(ext));
    return result;
}

// True for an empty list, so isApplicable() called without paths refuses a preset that has
// exclusions. select() returns before it gets that far.
bool allIn(const QStringList &extensions, const QSet<QString> &set)
{
    return std::all_of(extensions.begin(), extensions.end(), [&](const QString &ext) { return set.contains(ext); });
}

// Any engine other than ffmpeg counts as LibreOffice here, so a further engine would need a branch
// of its own.
bool engineFound(ConvertEngine engine, const EngineSet &engines)
{
    return engine == ConvertEngine::ffmpeg ? !engines.ffmpeg.isEmpty() : !engines.soffice.isEmpty();
}

// Documents that only an office suite reads here; printing them to PDF needs LibreOffice.
bool anyOfficeDocument(const QStringList &paths)
{
    return std::any_of(paths.begin(), paths.end(),
                       [](const QString &path) { return ExtensionSets::documentExts().contains(pathExtension(path)); });
}

} // namespace

bool ConvertPreset::isApplicable(const QStringList &paths, const EngineSet &engines) const
{
    return isApplicable(paths, engines, writableImageTypes());
}

bool ConvertPreset::isApplicable(const QStringList &paths, const EngineSet &engines,
                                 const QSet<QString> &writable) const
{
    if (const auto engine = neededEngine(); engine && !engineFound(*engine, engines))
        return false;
    // neededEngine() can't see the paths, so this need is tested apart: the same action runs
    // without LibreOffice for source code, but not once an office document is among the paths.
    if (action.kind == Kind::docToPDF && anyOfficeDocument(paths) && engines.soffice.isEmpty())
        return false;

    QStringList extensions;
    for (const QString &path : paths)
        extensions.append(normalizeExt(pathExtension(path)));

    if (sourceExts && !allIn(extensions, folded(*sourceExts)))
        return false;
    if (!excludeExts.isEmpty() && allIn(extensions, folded(excludeExts)))
        return false;
    if (hideWhenSameExt) {
        if (const auto target = action.targetExtension(); target && allIn(extensions, {normalizeExt(*target)}))
            return false;
    }
    // An action that names no type skips this test, as there is nothing to look up in the set.
    if (action.kind == Kind::image && !action.type.isEmpty())
        return writable.contains(action.type);
    return true;
}

QList<ConvertPreset> ConvertPreset::applicable(const QStringList &paths, const EngineSet &engines,
                                               const QSet<QString> &disabled)
{
    return applicable(paths, engines, disabled, writableImageTypes());
}

QList<ConvertPreset> ConvertPreset::applicable(const QStringList &paths, const EngineSet &engines,
                                               const QSet<QString> &disabled, const QSet<QString> &writable)
{
    return select(all(), paths, engines, disabled, writable);
}

QList<ConvertPreset> ConvertPreset::select(QList<ConvertPreset> catalogue, const QStringList &paths,
                                           const EngineSet &engines, const QSet<QString> &disabled,
                                           const QSet<QString> &writable)
{
    if (paths.isEmpty())
        return {};
    QList<FileCategory> categories;
    for (const QString &path : paths)
        categories.append(fileCategory(path));
    const QSet<FileCategory> distinct(categories.begin(), categories.end());
    // One image with one PDF gives two categories and counts as mixed; two images give one and do
    // not.
    const bool mixedDrag = distinct.size() >= 2 || distinct.contains(FileCategory::mixed);

    QList<ConvertPreset> regular;
    QList<ConvertPreset> mixed;
    for (ConvertPreset &preset : catalogue) {
        if (disabled.contains(preset.id))
            continue;
        if (preset.isMixed()) {
            if (mixedDrag && preset.isApplicable(paths, engines, writable))
                mixed.append(std::move(preset));
            continue;
        }
        // Regular presets can appear in a mixed drag too: doc.pdf lists both documents and text,
        // so it serves a drag of those two categories.
        const bool serves = std::all_of(categories.begin(), categories.end(),
                                        [&](FileCategory c) { return preset.categories.contains(c); });
        if (serves && preset.isApplicable(paths, engines, writable))
            regular.append(std::move(preset));
    }
    // Mixed presets take their places first, and the regular ones share what is left. Without the
    // floor of 0, a negative length would make mid() return the whole list.
    const qsizetype room = qMax<qsizetype>(0, kMaxDonutPresets - mixed.size());
    QList<ConvertPreset> result = regular.mid(0, room);
    result.append(mixed);
    return result;
}

} // namespace qb
