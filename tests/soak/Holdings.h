#pragma once

#include <QString>

namespace qb::soak {

// What the program holds at one moment.
struct Holdings {
    int windows = 0; // X windows with its process id, shown or not
    int threads = 0;
    int files = 0; // open file descriptors
    qint64 residentKiB = 0;
    // Its parts: the program's own pages, shared memory (X images, memfds), pages of mapped files.
    qint64 anonymousKiB = 0;
    qint64 sharedKiB = 0;
    qint64 filesKiB = 0;
    // The program's own part of it: what a sanitizer's memory profile tells apart (see
    // sanitizerProfile in Holdings.cpp), otherwise its anonymous and shared memory.
    qint64 ownKiB = 0;
    QString split; // the profile's line it was taken from

    // All but the windows, read from /proc and the sanitizer's reports.
    static Holdings ofProcess(qint64 pid);
    QString toString() const;
};

} // namespace qb::soak
