#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qb {

class CancelToken;

// Where a child's standard output and standard error go.
enum class ProcessOutput {
    merged, // one pipe for both, interleaved in the order written
    separate, // two pipes, kept apart
    discard, // both to the null device
};

// One child process to run: a program and its argument vector (no shell is involved).
struct ProcessRequest {
    QString program; // absolute path of the executable
    QStringList arguments; // passed as they are (names carried as in RawNames.h keep their bytes)
    QString workingDirectory; // empty: the caller's
    QList<QPair<QString, QString>> environment; // set on top of the inherited one, in order
    std::optional<QByteArray> input; // written to standard input, then closed; none: null device
    ProcessOutput output = ProcessOutput::merged;
    qsizetype outputCap = -1; // bytes kept per stream; the rest is read and dropped; <0: all
    bool keepTail = false; // under a cap, keep the last bytes instead of the first
    std::optional<std::chrono::milliseconds> timeout; // then terminate, then kill
    CancelToken *cancel = nullptr; // optional; cancelling terminates, then kills
    std::chrono::milliseconds killGrace{2000}; // between terminate and kill
    // Two measures of memory, for two kinds of program. The address-space limit (RLIMIT_AS) is
    // exact and immediate, but it counts what is reserved, not what is used: a program that
    // starts a thread per core reserves stacks and allocation arenas per thread, and fails
    // under it on a machine with many cores while using little. Single-threaded programs get
    // it; threaded ones get the resident limit, which counts the memory the child and every
    // process it started have actually filled (sampled every `memoryCheckEvery`; passing it
    // ends the child, see ProcessResult::overMemory).
    std::optional<quint64> memoryLimit; // the child's address-space limit (RLIMIT_AS), bytes
    std::optional<quint64> residentLimit; // resident memory of the child and its descendants, bytes
    std::chrono::milliseconds memoryCheckEvery{100};
    // When not empty, the child and everything it starts may change files only below these
    // folders (where the kernel offers Landlock; see ProcessResult::confined).
    QStringList writableFolders;
    // With writableFolders: the child is not started at all unless the kernel enforces them,
    // for a run whose safety rests on them.
    bool onlyConfined = false;
    // The child and everything it starts stay in its process group: moving to another group or
    // session is refused (where the kernel offers seccomp; see ProcessResult::keptInGroup), so
    // ending the group ends them all without searching every process for strays. For tools that
    // never leave their group of their own accord.
    bool keepInGroup = false;
    // Asked every `checkEvery` while the child runs; false stops it as a cancel does.
    std::function<bool()> keepGoing;
    // Told the child's process id once it runs (before keepGoing is first asked).
    std::function<void(qint64 pid)> started;
    std::chrono::milliseconds checkEvery{250};
};

} // namespace qb
