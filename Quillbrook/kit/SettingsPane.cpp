/*
 * Answers questions about a settings pane from one constant table. The public functions go through
 * info(), which picks the row by the pane's enum value, and settingsPaneFromRaw searches the other
 * way by comparing raw values. Subtitles and the titles marked for translation pass through
 * localized() on each call, so no translated text is stored here.
 */
#include "SettingsPane.h"

#include "Loc.h"

namespace qb {
namespace {

// The raw value and symbol are read as Latin-1 and must stay ASCII; title and subtitle are read as
// UTF-8, which their Vietnamese letters need.
struct PaneInfo {
    const char *raw;
    const char *title;
    bool translatedTitle;
    const char *subtitle;
    SystemColor tint;
    const char *symbol;
};

const PaneInfo &info(SettingsPane pane)
{
    // The rows must keep the order of the SettingsPane enumerators. A new pane needs its row at
    // the same position here and an entry in allSettingsPanes, or settingsPaneFromRaw won't find
    // it.
    static const PaneInfo table[] = {
        {"general", "Chung", true, "Khởi động, quyền hệ thống và bộ nhớ", SystemColor::gray, "gearshape.fill"},
        {"quickSearch", "Tìm kiếm nhanh", true, "Tìm file tức thì trong thư mục đang mở hoặc toàn bộ ổ đĩa",
         SystemColor::blue, "magnifyingglass"},
        {"tallowin", "Tallowin", false, "Xem trước cửa sổ khi rê chuột lên Dock và chuyển cửa sổ bằng Alt+Tab",
         SystemColor::purple, "dock.rectangle"},
        {"brisknav", "Brisknav", false,
         "Click vào cửa sổ trình quản lý file để chuyển hộp thoại Open/Save tới thư mục đó", SystemColor::orange,
         "cursorarrow.click.2"},
        {"lantern", "Lantern", false, "Xem nội dung thư mục và file nén ngay từ trình quản lý file", SystemColor::teal,
         "eye.fill"},
        {"dropShelf", "Drop Shelf", false,
         "Kệ tạm để kéo thả file giữa các ứng dụng – lắc chuột khi đang kéo file để mở kệ",
         SystemColor::pink, "tray.full.fill"},
        {"donut", "Donut chuyển đổi", true,
         "Kéo file + giữ Shift (giữ file gốc) hoặc Alt (thay thế file gốc) → vòng tròn định dạng hiện "
         "tại con trỏ, thả lên 1 định dạng để chuyển đổi (ảnh, PDF, tài liệu, âm thanh, video, "
         "Swift → TXT…)",
         SystemColor::green, "arrow.triangle.2.circlepath.circle.fill"},
        {"about", "Giới thiệu", true, "Thông tin phiên bản và hệ thống", SystemColor::indigo, "info.circle.fill"},
    };
    // The enum value is the index, so it must be a declared pane: lantern is 4 and gets the fifth
    // row.
    return table[int(pane)];
}

} // namespace

QString rawValue(SettingsPane pane)
{
    return QString::fromLatin1(info(pane).raw);
}

// The comparison is exact and case-sensitive: "general" gives a pane, "General" gives none.
std::optional<SettingsPane> settingsPaneFromRaw(const QString &raw)
{
    for (SettingsPane pane : allSettingsPanes)
        if (rawValue(pane) == raw)
            return pane;
    return std::nullopt;
}

QString paneTitle(SettingsPane pane)
{
    const QString title = QString::fromUtf8(info(pane).title);
    return info(pane).translatedTitle ? localized(title) : title;
}

QString paneSubtitle(SettingsPane pane)
{
    return localized(QString::fromUtf8(info(pane).subtitle));
}

SystemColor paneTintName(SettingsPane pane)
{
    return info(pane).tint;
}

QColor paneTint(SettingsPane pane)
{
    return Colors::system(info(pane).tint);
}

QColor paneAccent(SettingsPane pane)
{
    // General's row holds gray, which paneTint returns; only the accent differs.
    return pane == SettingsPane::general ? Colors::accent() : paneTint(pane);
}

QString paneSymbol(SettingsPane pane)
{
    return QString::fromLatin1(info(pane).symbol);
}

} // namespace qb
