#pragma once

#include "ConvertAction.h"
#include "FileCategory.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace qb {

struct EngineSet;

// One segment of the Donut: its label, the categories it serves, its conversion and when it is
// offered. `id` values are stored under "dn.disabledPresets", so they never change.
struct ConvertPreset {
    QString id;
    QString label;
    std::optional<QString> detail;
    QList<FileCategory> categories;
    ConvertAction action;
    std::optional<QSet<QString>> sourceExts; // when set, every file's extension must be in it
    QSet<QString> excludeExts; // hidden when every file's extension is in it
    bool hideWhenSameExt = false; // hidden when every file already has the target extension
    std::optional<ConvertEngine> needs;
    std::optional<QString> suffix; // added to a kept original's name when the result would bear it

    bool isMixed() const { return categories.contains(FileCategory::mixed); }

    // The 68 presets in catalogue order, built anew (and translated) at every call.
    static QList<ConvertPreset> all();
    // The compress segment that opens the compression dialog; never part of `all()`.
    static ConvertPreset compressRing();

    // The presets serving one category, in catalogue order, whatever the tools and settings.
    static QList<ConvertPreset> presets(FileCategory category);

    // The presets to show for dragged files: at most twelve, mixed presets last.
    // `writableImageTypes` defaults to what this machine's image codecs can write.
    static QList<ConvertPreset> applicable(const QStringList &paths, const EngineSet &engines,
                                           const QSet<QString> &disabled);
    static QList<ConvertPreset> applicable(const QStringList &paths, const EngineSet &engines,
                                           const QSet<QString> &disabled, const QSet<QString> &writableImageTypes);
    // The same selection over a given catalogue.
    static QList<ConvertPreset> select(QList<ConvertPreset> catalogue, const QStringList &paths,
                                       const EngineSet &engines, const QSet<QString> &disabled,
                                       const QSet<QString> &writableImageTypes);
    bool isApplicable(const QStringList &paths, const EngineSet &engines) const;
    bool isApplicable(const QStringList &paths, const EngineSet &engines,
                      const QSet<QString> &writableImageTypes) const;

    // The tool this preset needs whatever the files: its own `needs`, or ffmpeg or LibreOffice
    // for the audio, video and text conversions that run through them.
    std::optional<ConvertEngine> neededEngine() const;
};

inline constexpr int kMaxDonutPresets = 12;

} // namespace qb
