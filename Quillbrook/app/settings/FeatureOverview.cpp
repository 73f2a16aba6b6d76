/*
 * Turns a snapshot of the features' state into overview tiles, each with a pane, an active flag
 * and a state text. current() takes the snapshot by calling the function that setSource() stored,
 * and featureTiles() works from the status passed to it. For the features that read other
 * programs, a non-empty reach text clears the active flag even while the feature runs.
 */
#include "FeatureOverview.h"

#include "Loc.h"

#include <QLocale>

namespace qb {
namespace {

std::function<FeatureStatus()> &source()
{
    static std::function<FeatureStatus()> fn;
    return fn;
}

QString tr(const char *text)
{
    return localized(QString::fromUtf8(text));
}

// The reach text outranks the running states, and missing accessibility is named only when neither
// feature runs: with both flags false and accessibility true, the tile says it is off.
QString dockText(const FeatureStatus &s, const QString &reach)
{
    if (!reach.isEmpty())
        return reach;
    if (s.dockPreviewsRunning && s.switcherRunning)
        return tr("Preview Dock + Alt+Tab đang bật");
    if (s.dockPreviewsRunning)
        return tr("Preview Dock đang bật");
    if (s.switcherRunning)
        return tr("Alt+Tab đang bật");
    return s.accessibility ? tr("Đang tắt") : tr("Thiếu quyền Trợ năng");
}

} // namespace

QList<FeatureTile> featureTiles(const FeatureStatus &s)
{
    QList<FeatureTile> tiles;
    tiles << FeatureTile{
        SettingsPane::quickSearch, true,
        s.indexing ? tr("Đang quét index…")
                   : localizedCount(QStringLiteral("%@ mục trong index"), s.indexedFiles, {countText(s.indexedFiles)})};
    const QString reach = desktopReachTileText(s.session);
    const bool reachesAll = reach.isEmpty();
    tiles << FeatureTile{SettingsPane::tallowin, reachesAll && (s.dockPreviewsRunning || s.switcherRunning),
                         dockText(s, reach)};
    // A tracked program is named even when reach is limited, though the tile then stays inactive;
    // the reach text replaces only the ready text.
    tiles << FeatureTile{SettingsPane::brisknav, reachesAll && s.dialogNavigationEnabled,
                         !s.dialogNavigationEnabled ? tr("Đang tắt")
                             : s.trackedDialogApp
                             ? localizedFormat(QStringLiteral("Đang theo dõi: %@"), {*s.trackedDialogApp})
                             : reachesAll ? tr("Sẵn sàng")
                                          : reach};
    tiles << FeatureTile{SettingsPane::lantern, s.previewExtensionEmbedded,
                         s.previewExtensionEmbedded ? tr("Đã cài plug-in xem trước") : tr("Chưa cài plug-in")};
    // The first matching case wins, so two open shelves under Wayland show their count, not the
    // session hint. The ready text stays when no case matches.
    QString shelf = tr("Sẵn sàng");
    if (!s.dropShelfEnabled)
        shelf = tr("Đang tắt");
    else if (s.openShelves > 0)
        shelf = localizedCount(QStringLiteral("%@ kệ đang mở"), s.openShelves, {countText(s.openShelves)});
    else if (s.session == SessionKind::wayland)
        shelf = tr("Mở kệ từ khay; lắc chuột cần phiên X11");
    else if (s.session == SessionKind::xwayland) // the shake sees drags of X11 programs alone
        shelf = tr("Mở kệ từ khay; lắc chuột chỉ với chương trình X11");
    else if (s.shakeActive)
        shelf = tr("Lắc chuột khi kéo file để mở kệ");
    tiles << FeatureTile{SettingsPane::dropShelf, s.dropShelfEnabled, shelf};
    tiles << FeatureTile{SettingsPane::donut, reachesAll && s.donutEnabled && s.donutActive,
                         !s.donutEnabled     ? tr("Đang tắt")
                             : !reachesAll   ? reach
                             : s.donutActive ? tr("Giữ Shift hoặc Alt khi kéo file")
                                             : tr("Thiếu quyền Trợ năng")};
    return tiles;
}

void FeatureOverview::setSource(std::function<FeatureStatus()> fn)
{
    source() = std::move(fn);
}

FeatureStatus FeatureOverview::current()
{
    // Calling an empty std::function would throw, so a default status stands in until a source is
    // set.
    return source() ? source()() : FeatureStatus{};
}

} // namespace qb
