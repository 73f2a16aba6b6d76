#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qb {

// One run of an outside tool, as the archive engine builds it: kept apart from running it so
// the command lines can be checked as plain data.
struct ToolCommand {
    QString executable;
    QStringList arguments;
    QString workingFolder; // empty: none
    std::optional<QString> input; // written to standard input (a password), or none

    bool operator==(const ToolCommand &) const = default;
};

} // namespace qb
