#pragma once

#include <QString>
#include <optional>

namespace qb {

struct DefaultsProblem;

// What the settings window tells the user about the settings file, if anything: a save that
// failed, a damaged file moved aside, or a file that could not be read.
std::optional<QString> settingsFileNotice(const DefaultsProblem &problem);

} // namespace qb
