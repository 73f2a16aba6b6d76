#pragma once

#include <QString>

namespace qb::AppPaths {

// The folders the program keeps its files in, from the XDG variables (read on every call, so a
// test can point them at a temporary folder).
QString configFolder(); // $XDG_CONFIG_HOME/quillbrook
QString applicationSupport(); // $XDG_DATA_HOME
QString caches(); // $XDG_CACHE_HOME
QString desktop(); // the XDG desktop folder
QString home();

} // namespace qb::AppPaths
