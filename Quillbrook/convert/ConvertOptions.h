#pragma once

#include "CancelToken.h"
#include "EngineSet.h"
#include "LiveText.h"

#include <QString>
#include <functional>
#include <memory>

namespace qb {

// The settings of one conversion run, made by the Donut when a drop starts it and only read
// afterwards, on the run's worker thread.
struct ConvertOptions {
    bool replaceOriginal = false; // originals go to the Trash once their results are placed
    double jpegQuality = 0.85; // lossy quality for presets that set none
    EngineSet engines; // the outside tools found when the run started
    // Raised from the result panel to stop the run: the tool that runs (an archiver, ffmpeg,
    // LibreOffice, the HEIC or page helper) is ended with whatever it started, and no further
    // file is started. Shared so the run keeps it alive. None: the run cannot be stopped.
    std::shared_ptr<CancelToken> cancel;
    // Where a route says what it is doing with the current file, in words made again in the
    // interface language of whenever they are shown; the run sets it for each file and puts it
    // on the progress line. None: nobody listens.
    std::function<void(const LiveText &stage)> reportStage;
};

} // namespace qb
