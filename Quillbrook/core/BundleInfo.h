#pragma once

#include <QString>
#include <QStringList>

namespace qb {

// The program's identity as its build declares it, read afresh on every call.
QString appDisplayName();
QString appVersion();
QString appBuild();
// The bundle identifier; empty when the information has none.
QString appBundleIdentifier();
// "Linux " and the running kernel's major.minor.patch.
QString osVersionText();
// The plug-in bundles (names ending in ".appex") in the program's plug-in folder.
QStringList builtInPlugInURLs();

namespace BundleInfo {
// For tests: read the information from another file and plug-ins from another folder.
void setInfoFile(const QString &path);
void setPlugInFolder(const QString &path);
// The kernel release text parsed into "major.minor.patch" (missing numbers are 0).
QString versionFromRelease(const QString &release);
QString plugInFolder();
} // namespace BundleInfo

} // namespace qb
