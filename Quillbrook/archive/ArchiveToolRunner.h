#pragma once

#include "ArchiveError.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qb {
class CancelToken;
struct ProcessResult;
} // namespace qb

namespace qb::ArchiveCompressor {

// The most output of one tool run that is kept (the rest is read and dropped).
inline constexpr qsizetype toolOutputCap = 60000;

// The bounds of one tool run.
struct ToolLimits {
    CancelToken *cancel = nullptr;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<quint64> memoryLimit; // what the run may hold, bytes, by the tool's measure (ArchiveMemory.h)
    QStringList writableFolders; // where the tool may change files; empty: anywhere
    bool onlyConfined = false; // not run at all unless the kernel keeps it to writableFolders
    std::function<bool()> keepGoing; // asked now and then; false stops the tool
    std::function<void(qint64 pid)> started; // told the tool's process id once it runs
    ProcessResult *details = nullptr; // when given, filled with how the run ended
};

// Runs an archive tool and waits for it (worker threads only). The environment is the
// program's, then COPYFILE_DISABLE=1 and LC_ALL=C.UTF-8, then `extraEnvironment`. Standard
// output and error are collected together, capped, and decoded as UTF-8 (bytes that are not
// valid UTF-8 become replacement characters). `input`, when given, is written to standard
// input without a line end. Fails with "Không chạy được %@" when the tool cannot start, with
// the collected output when it exits non-zero, or with "mã %@" when it failed silently; a run
// stopped by its time-out or its memory bound says so.
ArchiveResult<QString> runTool(const QString &executable, const QStringList &arguments,
                               const QString &workingFolder = {},
                               const QList<QPair<QString, QString>> &extraEnvironment = {},
                               const std::optional<QString> &input = std::nullopt, const ToolLimits &limits = {});

// Runs a tool for what it prints: standard output as bytes (up to `cap`; more is a failure),
// or the failure with standard error's text. The tool runs in UTC: what it prints is read for names and sizes.
ArchiveResult<QByteArray> runToolBytes(const QString &executable, const QStringList &arguments,
                                       const ToolLimits &limits, qsizetype cap,
                                       const std::optional<QString> &input = std::nullopt);

// The last three non-empty lines, trimmed and joined by one space, cut to 300 characters.
QString outputTail(const QString &text);
// The same tail of a text made again in the interface language of the moment.
LiveText outputTail(const LiveText &text);

// Whether a tool's error lines say the archive is encrypted or the password was wrong. Only
// the tools' own wording counts: a file named "passwords.txt" in a message is not a password,
// and the archive's own `names` are taken out of the lines before they are read.
bool isPasswordError(const QString &text, const QStringList &names = {});

// Whether a failure says no more than "this could not be read" ("Unrecognized archive
// format", "(null)", an exit code); another tool's failure usually says more.
bool isVagueFailure(const QString &text);

} // namespace qb::ArchiveCompressor
