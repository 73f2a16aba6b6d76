#pragma once

#include <QString>
#include <optional>

namespace qb {

// The program's temporary folder: one per user (mode 0700, owned by the user, not a link),
// below $TMPDIR or /tmp. Other users cannot read, plant or swap files in it.
// Returns nothing when such a folder cannot be had (someone else owns the name, wrong mode).
std::optional<QString> privateTempFolder();

// A name "<prefix>p<pid>-<UUID>" for a job's file or folder in the private temporary folder:
// the process id tells which job folders a crashed run left behind.
QString privateJobName(const QString &prefix);

// A new empty folder named by privateJobName inside the private temporary folder.
std::optional<QString> makePrivateJobFolder(const QString &prefix);

// Removes the job files and folders of processes that no longer run (left by a crash);
// those of running processes stay. Returns how many were removed.
int removeAbandonedJobs();

} // namespace qb
