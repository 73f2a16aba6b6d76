#pragma once

#include "Colors.h"

#include <QColor>
#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

namespace qb {

// The panes of the settings window, in sidebar order.
enum class SettingsPane { general, quickSearch, tallowin, brisknav, lantern, dropShelf, donut, about };

inline constexpr std::array<SettingsPane, 8> allSettingsPanes{
    SettingsPane::general, SettingsPane::quickSearch, SettingsPane::tallowin, SettingsPane::brisknav,
    SettingsPane::lantern, SettingsPane::dropShelf,   SettingsPane::donut,    SettingsPane::about};

QString rawValue(SettingsPane pane);
// Exactly one of the eight raw values; anything else names no pane.
std::optional<SettingsPane> settingsPaneFromRaw(const QString &raw);
// Looked up in the interface language on every call; the four feature names stay as written.
QString paneTitle(SettingsPane pane);
QString paneSubtitle(SettingsPane pane);
SystemColor paneTintName(SettingsPane pane);
QColor paneTint(SettingsPane pane);
// The colour of the whole window for the pane: the system accent for General, the tint otherwise.
QColor paneAccent(SettingsPane pane);
QString paneSymbol(SettingsPane pane);

} // namespace qb

Q_DECLARE_METATYPE(qb::SettingsPane)
