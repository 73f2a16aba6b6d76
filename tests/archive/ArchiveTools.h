#pragma once

#include "Engines.h"
#include "ProcessResult.h"

#include <QStringList>

namespace qb::test {

// The archive tools installed on this machine, found once.
const EngineSet &installedTools();

// Runs an archive tool in the C.UTF-8 locale, so its listing and messages read alike everywhere.
ProcessResult runTool(const QString &program, const QStringList &arguments);

} // namespace qb::test
