#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// What became of a child process.
struct ProcessResult {
    bool started = false; // false: the program could not be started (see startError)
    QString startError; // the system's reason when it could not start
    int exitCode = -1; // the exit status, or 128 + signal number when a signal ended it
    int signal = 0; // the signal that ended it, 0 when it exited
    bool timedOut = false; // stopped because the time-out passed
    bool cancelled = false; // stopped because its CancelToken was cancelled
    bool stopped = false; // stopped because keepGoing said no
    bool overMemory = false; // stopped because it held more than residentLimit
    bool confined = false; // writableFolders were enforced by the kernel
    bool keptInGroup = false; // keepInGroup was enforced by the kernel
    QByteArray output; // merged output, or standard output when separate
    QByteArray errorOutput; // standard error when separate
    bool outputTruncated = false; // some bytes were dropped by the cap

    bool succeeded() const
    {
        return started && signal == 0 && exitCode == 0 && !timedOut && !cancelled && !stopped && !overMemory;
    }
};

} // namespace qb
