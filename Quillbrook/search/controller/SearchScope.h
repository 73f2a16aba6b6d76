#pragma once

#include <QMetaType>

namespace qb {

// Where a quick-search query looks: the listed folder (filtered) or the whole index.
enum class SearchScope { currentFolder = 0, global = 1 };

} // namespace qb

Q_DECLARE_METATYPE(qb::SearchScope)
