#pragma once

#include "DesktopElements.h"

namespace qb {

// Other programs' interface trees through AT-SPI. Works wherever the accessibility bus does,
// X11 or Wayland; under Wayland positions are not known, so elementAt finds nothing.
class AtspiElements final : public DesktopElements
{
public:
    QString unavailableReason() const override;
    AXElementRef application(qint64 pid, std::chrono::milliseconds timeout) override;
    AXElementRef elementAt(QPoint global, std::chrono::milliseconds timeout) override;
    AXElementRef focusedElementOf(qint64 pid, std::chrono::milliseconds timeout) override;
    DesktopResult<bool> typingFocused(qint64 pid, std::chrono::milliseconds timeout) override;
    // The first running program whose application is named `name` (case ignored). `unanswered`,
    // when given, tells whether a program left the question of its name unanswered on the way:
    // the one looked for may be that program, busy, rather than not running.
    AXElementRef applicationNamed(const QString &name, std::chrono::milliseconds timeout, bool *unanswered = nullptr);
};

} // namespace qb
