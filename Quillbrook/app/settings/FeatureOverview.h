#pragma once

#include "SessionKind.h"
#include "SettingsPane.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace qb {

// What the General pane's overview needs to know of each feature.
struct FeatureStatus {
    bool indexing = false;
    qint64 indexedFiles = 0;
    bool dockPreviewsRunning = false;
    bool switcherRunning = false;
    bool accessibility = false;
    bool dialogNavigationEnabled = false;
    std::optional<QString> trackedDialogApp;
    bool previewExtensionEmbedded = false;
    bool dropShelfEnabled = false;
    int openShelves = 0;
    bool shakeActive = false;
    bool donutEnabled = false;
    bool donutActive = false;
    // In a Wayland session the tiles of the features reading other programs say what these reach
    // ("X11 programs only", "Needs an X11 session") in place of a claim that they run or are
    // ready.
    SessionKind session = SessionKind::x11;
};

struct FeatureTile {
    SettingsPane pane = SettingsPane::quickSearch;
    bool active = false;
    QString stateText; // in the interface language
    bool operator==(const FeatureTile &) const = default;
};

// The six tiles, in overview order, for the features' current state.
QList<FeatureTile> featureTiles(const FeatureStatus &status);

// Where the General pane reads the features' state; the program's frame installs a source
// that asks each feature it has.
namespace FeatureOverview {
void setSource(std::function<FeatureStatus()> source);
FeatureStatus current();
} // namespace FeatureOverview

} // namespace qb
