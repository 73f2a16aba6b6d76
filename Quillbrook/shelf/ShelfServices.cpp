#include "ShelfServices.h"

#include "FileReveal.h"

#include <QDesktopServices>

namespace qb {

ShelfServices desktopShelfServices()
{
    ShelfServices services;
    services.open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    services.reveal = [](const QList<QUrl> &urls) { revealFiles(urls); };
    return services;
}

} // namespace qb
