#pragma once

#include <QString>

namespace qb {

// A copy of the detected outside-tool paths, taken when a job is set up and read only by it.
// An empty path means the tool was not found.
struct EngineSet {
    QString ffmpeg;
    QString soffice;
    QString sevenZip;
    QString rar;
    QString unar;
    QString unrar;
    QString zstd;
    QString brotli;
    QString lrzip;
    QString wimlib;

    bool operator==(const EngineSet &) const = default;
};

} // namespace qb
