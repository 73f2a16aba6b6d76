/*
 * Fills in only opening and revealing; copies of the reveal function share one ShelfReveal, which
 * keeps its waiting folders between calls.
 */
#include "ShelfServices.h"

#include "ShelfReveal.h"

#include <QDesktopServices>
#include <memory>

namespace qb {

ShelfServices desktopShelfServices()
{
    ShelfServices services;
    services.open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    services.reveal = [revealer = std::make_shared<ShelfReveal>()](const QList<QUrl> &urls) { revealer->reveal(urls); };
    return services;
}

} // namespace qb
