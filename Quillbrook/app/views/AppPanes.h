#pragma once

namespace qb {

// Registers the settings panes of the program's frame (General, About) and the result panel's
// window. Called once at start.
void registerAppViews();

} // namespace qb
