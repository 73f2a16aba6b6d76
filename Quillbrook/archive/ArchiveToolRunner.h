#pragma once

#include "ArchiveError.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

namespace qb::ArchiveCompressor {

// The most output of one tool run that is kept (the rest is read and dropped).
inline constexpr qsizetype toolOutputCap = 60000;

// Runs an archive tool and waits for it (worker threads only). The environment is the
// program's, then COPYFILE_DISABLE=1 and LC_ALL=C.UTF-8, then `extraEnvironment`. Standard
// output and error are collected together, capped, and decoded as UTF-8 (bytes that are not
// valid UTF-8 become replacement characters). `input`, when given, is written to standard
// input without a line end. Fails with "Không chạy được %@" when the tool cannot start, with
// the collected output when it exits non-zero, or with "mã %@" when it failed silently.
ArchiveResult<QString> runTool(const QString &executable, const QStringList &arguments,
                               const QString &workingFolder = {},
                               const QList<QPair<QString, QString>> &extraEnvironment = {},
                               const std::optional<QString> &input = std::nullopt);

// The last three non-empty lines, trimmed and joined by one space, cut to 300 characters.
QString outputTail(const QString &text);

// Whether a tool's output says the archive is encrypted or the password was wrong.
bool isPasswordError(const QString &text);

} // namespace qb::ArchiveCompressor
