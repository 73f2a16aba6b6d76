#pragma once

#include "Result.h"

#include <QString>
#include <QtGlobal>

namespace qb {

// An X11 window identifier; 0 means none.
using DesktopWindowId = quint64;

// Whether a desktop service can run in this session. The reason is ready to show: a feature that
// stays idle says it instead of showing nothing.
struct DesktopAvailability {
    bool available = true;
    QString reason;

    static DesktopAvailability yes() { return {}; }
    static DesktopAvailability no(QString reason) { return {false, std::move(reason)}; }
};

// Why one call to the desktop failed, ready to show.
struct DesktopError {
    QString message;
    bool timedOut = false; // the other program did not answer in time: it may be busy, not gone
};

template<typename T> using DesktopResult = Result<T, DesktopError>;

} // namespace qb
