#pragma once

#include "SettingsPane.h"

#include <functional>

class QWidget;

namespace qb {

// The view each pane shows in the settings window's detail column. Each feature registers
// its pane when it is part of the program; a pane with no view shows only its header.
namespace PaneViewRegistry {
using Factory = std::function<QWidget *()>;
void registerView(SettingsPane pane, Factory factory);
bool hasView(SettingsPane pane);
QWidget *makeView(SettingsPane pane); // nullptr without a registered view
} // namespace PaneViewRegistry

} // namespace qb
