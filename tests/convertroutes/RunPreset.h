#pragma once

#include "ConvertOptions.h"
#include "ConvertOutcome.h"

#include <QString>
#include <QStringList>

namespace qb::test {

// The installed tools, as the Donut hands them to a run.
ConvertOptions installedTools();

// Runs the preset with this id over the paths on a worker thread, as the Donut does, while this
// thread keeps serving hops to it (password questions).
ConvertOutcome runPreset(const QString &presetId, const QStringList &paths,
                         const ConvertOptions &options = installedTools());

} // namespace qb::test
