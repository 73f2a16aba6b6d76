/*
 * Looks the engines up on the first call and keeps them in a function-local static, and runs a
 * tool by filling a request for runProcess.
 */
#include "ArchiveTools.h"

#include "ProcessRunner.h"

#include <QDir>

namespace qb::test {

const EngineSet &installedTools()
{
    static const EngineSet engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    return engines;
}

ProcessResult runTool(const QString &program, const QStringList &arguments)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = {{"LC_ALL", "C.UTF-8"}};
    return runProcess(request);
}

} // namespace qb::test
