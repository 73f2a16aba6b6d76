#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qb {

// The numbers of a version: every run of numeric characters, in order. A run that is not a
// plain 64-bit decimal number (too long, or digits of another script) counts as 0.
QList<qint64> versionComponents(const QString &version);

// True when `candidate` is a later version than `current`: the numbers are compared place by
// place, a missing place reading as 0. A pre-release ("2.0.0-beta.3") comes before its
// release ("2.0.0"); two pre-releases of one release compare by their own numbers. Build
// metadata ("+build.7") is ignored.
bool isNewerVersion(const QString &candidate, const QString &current);

// Whether `version` is a release version and nothing else: ASCII digits in places joined by
// dots, then optionally "-" and a pre-release, then optionally "+" and build metadata, each of
// those dot-separated ASCII letters, digits and hyphens ("2.0.0-beta.3+exp.7"). No spaces,
// no control or bidirectional characters, no other script's digits.
bool isWellFormedVersion(const QString &version);
// Whether `version` is a system version: ASCII digits in places joined by dots ("6.1").
bool isWellFormedSystemVersion(const QString &version);

// True when the running system is at least `minimum` (dotted numbers; an absent or empty
// minimum always passes). The running system's version is the kernel's major.minor.patch.
bool meetsMinimumSystem(const std::optional<QString> &minimum);
// The same rule against a given running version ("6.1.0").
bool meetsMinimumSystem(const std::optional<QString> &minimum, const QString &runningVersion);

// The running kernel's version as "major.minor.patch".
QString runningSystemVersion();

} // namespace qb
