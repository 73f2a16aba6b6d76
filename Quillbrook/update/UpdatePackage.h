#pragma once

#include "EngineSet.h"
#include "ReleaseInfo.h"
#include "UpdateError.h"

#include <QByteArray>
#include <QString>

namespace qb {

// The downloaded release between download and swap. Every step blocks: run them off the GUI
// thread. Each failure is a ready-to-show reason.
namespace UpdatePackage {

// The folder in `unpacked` that holds an executable bin/Quillbrook (a regular file, not a
// link), the first by name; the reason when there is none.
UpdateResult<QString> findProgramFolder(const QString &unpacked);

// What `program --version` prints, run with a time-out and allowed to write only below
// `scratch`; the reason when it cannot tell.
UpdateResult<QString> programVersion(const QString &program, const QString &scratch);

// The version rules: the new program must be the offered release and newer than `running`.
UpdateStatus checkVersion(const QString &found, const ReleaseInfo &offered, const QString &running);

// Checks the signature of `archive` against `publicKey`, then unpacks it into "unpacked" in
// `jobFolder` with the archive engine's confined extraction; the program folder found there.
UpdateResult<QString> verifyAndUnpack(const QString &archive, const QString &jobFolder, const ReleaseInfo &release,
                                      const QByteArray &publicKey, const EngineSet &engines);

} // namespace UpdatePackage
} // namespace qb
