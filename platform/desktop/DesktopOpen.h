#pragma once

#include <QString>
#include <QUrl>

namespace qb {

// Opens `url` with the desktop's program for it; "" when that was started, otherwise why it could
// not be, as the user reads it. GUI thread.
QString openWithDesktop(const QUrl &url);

} // namespace qb
