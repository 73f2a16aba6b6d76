/*
 * Builds the status menu's rows as plain values and picks the status item's symbol and tooltip; no
 * widget is made and no action runs here. Texts are localized at the time of the call, so a caller
 * asks again after the state or the language changes.
 */
#include "StatusMenuModel.h"

#include "BundleInfo.h"
#include "Loc.h"

#include <QLocale>

namespace qb {

QList<StatusMenuRow> statusMenuRows(bool dropShelfEnabled, int openShelves)
{
    using Kind = StatusMenuRow::Kind;
    using Action = StatusMenuRow::Action;
    auto action = [](Action a, const QString &title, const QString &caption = QString()) {
        return StatusMenuRow{Kind::action, a, title, caption};
    };
    // Two separators never meet, whatever the arguments: the PDF row, which is always added, keeps
    // the first pair apart when both shelf rows are missing.
    const StatusMenuRow separator{Kind::separator, Action::none, {}, {}};
    QList<StatusMenuRow> rows;
    rows << StatusMenuRow{Kind::header, Action::none, {}, {}}
         << action(Action::copyVersion, localized(QStringLiteral("Sao chép thông tin phiên bản"))) << separator;
    if (dropShelfEnabled)
        rows << action(Action::newShelf, localized(QStringLiteral("Kệ kéo thả mới")));
    rows << action(Action::openPDFMerge, localized(QStringLiteral("Hợp nhất PDF…")));
    // With (false, 3) there is no shelf row at all, with (true, 0) only the one for a new shelf,
    // and with (true, 3) both, the second showing 3 in its title.
    if (dropShelfEnabled && openShelves >= 1)
        rows << action(Action::closeShelves,
                       localizedFormat(QStringLiteral("Đóng tất cả kệ (%@)"), {countText(openShelves)}));
    rows << separator << action(Action::checkUpdates, localized(QStringLiteral("Kiểm tra cập nhật…"))) << separator
         << action(Action::openSettings, localized(QStringLiteral("Cài đặt…")), QStringLiteral("Ctrl+,")) << separator
         << action(Action::quitApp, localizedFormat(QStringLiteral("Thoát %@"), {appDisplayName()}),
                   QStringLiteral("Ctrl+Q"));
    return rows;
}

QString statusSymbol(bool indexing)
{
    return indexing ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("magnifyingglass");
}

QString statusTooltip(bool indexing, qint64 fileCount)
{
    if (indexing)
        return localizedCount(QStringLiteral("%@ · Đang quét index… %@ mục"), fileCount,
                               {appDisplayName(), countText(fileCount)});
    // Tray hosts on Linux take no drops, so the tooltip does not offer one.
    return localizedFormat(
        QStringLiteral("%@ %@\nClick trái: Tìm kiếm nhanh · Click phải: Cài đặt"),
        {appDisplayName(), QStringLiteral("v") + appVersion() + QStringLiteral(" (") + appBuild() + QLatin1Char(')')});
}

} // namespace qb
