/*
 * Builds the version and architecture texts; the summary reuses versionLine(), so both show the
 * same version and build.
 */
#include "VersionInfo.h"

#include "BundleInfo.h"

#include <QSysInfo>

namespace qb {

QString versionLine()
{
    return QStringLiteral("v") + appVersion() + QStringLiteral(" (") + appBuild() + QLatin1Char(')');
}

QString versionSummaryText()
{
    return appDisplayName() + QLatin1Char(' ') + versionLine() + QStringLiteral(" · ") + osVersionText();
}

QString architectureText()
{
    // Fixed at build time: an x86_64 build run through emulation on an ARM machine still reads
    // "Intel (x86_64)".
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("x86_64"))
        return QStringLiteral("Intel (x86_64)");
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("ARM (arm64)");
    return arch;
}

} // namespace qb
