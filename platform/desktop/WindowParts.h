#pragma once

#include "AXElement.h"

#include <QList>
#include <QMutex>

namespace qb {

// One control of each window (a location entry, a tab bar), found once by a walk of the window's
// tree and kept for the next looks. A window keeps its controls while it lives, and a walk asks
// its program once per element it passes, so under load a walk takes a tenth of a second where
// reading the kept control takes a few requests. Any thread.
class WindowParts
{
public:
    static constexpr int kMaxWindows = 40;

    // The part kept for `window` while `stillGood` accepts it; else what `walk` finds, which
    // is kept (unless none).
    AXElementRef find(const AXElementRef &window, const std::function<AXElementRef()> &walk,
                      const std::function<bool(const AXElementRef &)> &stillGood);
    // The next find() walks again.
    void forget(const AXElementRef &window);

private:
    AXElementRef kept(const AXElementRef &window) const;

    mutable QMutex m_lock;
    QList<std::pair<AXElementRef, AXElementRef>> m_parts; // window, part; newest last
};

} // namespace qb
