#pragma once

#include "ConvertError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace qb {

class CancelToken;

// Runs one outside tool for the converter and waits for it (no shell, standard input from the
// null device, standard output ignored). Nothing on exit status 0; otherwise an error naming
// the tool and saying the file may be damaged or incomplete, with the last three non-empty lines
// of the tool's error output (or its exit status when it wrote none) as the error's tool output,
// also written to the log. Blocks the calling thread: never call it on the GUI thread. With a
// time-out, a tool still running when it passes is stopped and the error says so. Cancelling
// `cancel` ends the tool and everything it started at once; the error then says the run was
// cancelled, not that the file is damaged.
std::optional<ConvertError> runTool(const QString &executable, const QStringList &arguments,
                                    const QString &workingDirectory = {},
                                    const QList<QPair<QString, QString>> &environment = {},
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                    CancelToken *cancel = nullptr);

// The end of a tool's error output as a message shows it: the last three non-empty lines (split
// at line feeds and carriage returns) joined by a space, cut to 300 characters; empty when the
// output is empty, blank or not UTF-8.
QString errorOutputSummary(const QByteArray &errorOutput);

} // namespace qb
