#pragma once

#include "WindowInfo.h"

namespace qb::test {

// `count` windows of one editor, as the switcher and the previews list them: ids and stacking
// from 1, pids from 100, titles "tệp 1.txt", "tệp 2.txt", …
inline WindowRecords sampleWindows(int count)
{
    WindowRecords windows;
    for (int i = 0; i < count; ++i)
        windows << WindowInfo::make({DesktopWindowId(i + 1),
                                     DesktopWindowId(i + 1),
                                     {},
                                     100 + i,
                                     QStringLiteral("Mousepad"),
                                     QStringLiteral("tệp %1.txt").arg(i + 1),
                                     false});
    return windows;
}

} // namespace qb::test
