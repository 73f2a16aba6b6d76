#include "DesktopOpen.h"

#include "Localized.h"

#include <QDesktopServices>
#include <QStandardPaths>

namespace qb {

QString openWithDesktop(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return {};
    // Qt hands files to xdg-open; a fresh system may lack it.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return localized(QStringLiteral("Không mở được: máy chưa có xdg-open (gói xdg-utils)"));
    return localized(QStringLiteral("Không mở được: không có chương trình nào mở mục này"));
}

} // namespace qb
