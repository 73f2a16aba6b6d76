#pragma once

#include "UpdatePhase.h"

#include <QString>

namespace qb {

// The whole percent of a download fraction, truncated (0.999 is 99; nothing is rounded up).
int downloadPercent(double fraction);

// Which rows the update window shows for a phase.
struct UpdateViewState {
    bool spinner = false; // the spinner line (checking, installing)
    QString spinnerText;
    bool progress = false; // the download line and bar
    bool offer = false; // title, badge, notes and the three offer buttons
    bool notes = false; // the notes block (an offer with notes)
    bool idleNotice = false; // nothing running: the "check now" line
    bool statusBox = false; // the green or orange box
    bool success = false; // the box is green
    bool closeButton = false;
    bool closeIsDefault = false; // Return presses "Đóng"
    bool productPageButton = false;
    bool checkNowButton = false; // idle: start a check from the window
};

UpdateViewState updateViewState(const UpdatePhase &phase);

} // namespace qb
