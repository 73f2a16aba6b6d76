#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace qb {

// Asks the user for an archive's password: the file name, and whether the last password was
// rejected; the text entered (possibly empty), or nothing when the user cancelled.
using ArchivePasswordAsker = std::function<std::optional<QString>(const QString &fileName, bool wrong)>;

// Installs the asker (the program installs its dialog; tests install a script). With none
// installed every question counts as cancelled.
void setArchivePasswordAsker(ArchivePasswordAsker asker);

// Asks on the GUI thread and waits for the answer; a worker thread hops there synchronously.
std::optional<QString> promptArchivePassword(const QString &fileName, bool wrong);

} // namespace qb
