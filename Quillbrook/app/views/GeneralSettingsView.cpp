/*
 * Builds the General pane from five cards: feature tiles, language, startup, permissions and
 * memory. Afterwards two paths keep it current. Change signals from Permissions, LaunchAtLogin and
 * AppSettings call the matching refresh method, and a repeating timer calls tick, which has the
 * first two look again and updates the tiles and the memory reading. Tiles, the login switch and
 * the memory text are updated in place, while the permission rows are deleted and built anew. The
 * make methods run once, from the constructor, and store the widgets that the refresh methods
 * later change.
 */
#include "GeneralSettingsView.h"

#include "AppSettings.h"
#include "BundleInfo.h"
#include "Colors.h"
#include "Controls.h"
#include "IconTile.h"
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "MemoryFootprint.h"
#include "MemoryRelief.h"
#include "PermissionRow.h"
#include "Permissions.h"
#include "Runtime.h"
#include "SettingsCard.h"
#include "SettingsRouter.h"
#include "Shapes.h"
#include "Symbols.h"
#include "ToggleRow.h"
#include "ViewAccent.h"
#include "ViewText.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {

class StateDot final : public QWidget
{
public:
    explicit StateDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
    }
    void setActive(bool active)
    {
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active ? Colors::system(SystemColor::green) : Colors::at(Colors::secondary(), 0.5));
        painter.drawEllipse(rect());
    }

private:
    bool m_active = false;
};

namespace {

class Chevron final : public QWidget
{
public:
    explicit Chevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawSymbol(painter, rect(), QStringLiteral("chevron.right"), 10, Colors::tertiary(), QFont::DemiBold);
    }
};

} // namespace

FeatureTileView::FeatureTileView(const FeatureTile &tile, QWidget *parent)
    : QWidget(parent)
    , m_tile(tile)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    auto *icon = new IconTile(paneSymbol(tile.pane), paneTint(tile.pane), 34, this);
    const int m = icon->shadowMargin();
    // The icon widget includes room for its shadow, which is taken off here so that the padding
    // counts from the drawn tile; the left side keeps 2 pixels more. With a shadow margin of 3,
    // the left is 10, top and bottom are 8 and the spacing is 7.
    row->setContentsMargins(11 - m + 2, 11 - m, 11, 11 - m);
    row->setSpacing(10 - m);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(paneTitle(tile.pane), uiFont(13, QFont::DemiBold), Colors::primary(), this));
    auto *state = new QHBoxLayout;
    state->setSpacing(4);
    m_dot = new StateDot(this);
    state->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_state = makeLabel(QString(), uiFont(11), Colors::secondary(), this);
    m_state->setObjectName(QStringLiteral("tileState"));
    state->addWidget(m_state, 1);
    texts->addLayout(state);
    row->addLayout(texts, 1);
    row->addWidget(new Chevron(this));
    // Fills the empty state label before the height is measured. The height is then fixed, so a
    // later state text cannot make this tile taller than its neighbours.
    setTile(tile);
    setFixedHeight(sizeHint().height());
}

// Changes only the dot and the state text. The icon and title were built for the pane given at
// construction, while paintEvent takes its tint from m_tile, so the tile passed here must be for
// that same pane.
void FeatureTileView::setTile(const FeatureTile &tile)
{
    m_tile = tile;
    m_dot->setActive(tile.active);
    m_state->setText(tile.stateText);
}

QString FeatureTileView::stateText() const
{
    return m_state->text();
}

void FeatureTileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QColor tint = paneTint(m_tile.pane);
    painter.fillPath(continuousRect(bounds, 14),
                     linearGradient(bounds, Colors::at(tint, 0.15), Colors::at(tint, 0.04),
                                    GradientDirection::topLeftToBottomRight));
    strokeBorder(painter, bounds, 14, 1, Colors::at(tint, 0.22));
}

void FeatureTileView::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release, and only inside the tile, so moving off it before letting go
    // cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

GeneralSettingsView::GeneralSettingsView(QWidget *parent)
    : QWidget(parent)
    , m_memory(footprintText())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(makeOverviewCard());
    column->addWidget(makeLanguageCard());
    column->addWidget(m_startupCard = makeStartupCard());
    column->addWidget(m_permissionsCard = makePermissionsCard());
    column->addWidget(makeMemoryCard());

    Permissions &perms = Permissions::shared();
    // These three changes are taken to affect the feature tiles as well, so they refresh both
    // places; an automation change rebuilds only the permission rows.
    for (auto signal : {&Permissions::accessibilityChanged, &Permissions::screenRecordingChanged,
                        &Permissions::fullDiskAccessChanged})
        connect(&perms, signal, this, [this] {
            refreshPermissions();
            refreshTiles();
        });
    connect(&perms, &Permissions::automationChanged, this, [this] { refreshPermissions(); });
    connect(&LaunchAtLogin::shared(), &LaunchAtLogin::isEnabledChanged, this, [this] { refreshStartup(); });
    connect(&LaunchAtLogin::shared(), &LaunchAtLogin::lastErrorChanged, this, [this] { refreshStartup(); });
    // Only these two feature switches update the tiles at once. A change of any other setting that
    // matters to a tile shows at the next tick.
    connect(&AppSettings::shared(), &AppSettings::changed, this, [this](AppSettings::Key key) {
        if (key == AppSettings::Key::dsEnabled || key == AppSettings::Key::dnEnabled)
            refreshTiles();
    });
    // Started last, once the tiles and the memory label that tick writes to exist.
    m_timer.startRepeating(scheduler(), kTickInterval, this, [this] { tick(); });
}

SettingsCard *GeneralSettingsView::makeOverviewCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Tổng quan tính năng")), QStringLiteral("square.grid.2x2"),
                                  std::nullopt, this);
    auto *grid = new QWidget(card);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(12);
    const QList<FeatureTile> tiles = featureTiles(FeatureOverview::current());
    for (int i = 0; i < tiles.size(); ++i) {
        auto *tile = new FeatureTileView(tiles[i], grid);
        // Copied out of the list for the lambda, since the list ends with this method but the tile
        // can be clicked at any later time.
        const SettingsPane pane = tiles[i].pane;
        connect(tile, &FeatureTileView::clicked, this, [pane] { SettingsRouter::shared().setPane(pane); });
        // Two columns, filled row by row: tile 3 goes to row 1, column 1, counting from 0.
        layout->addWidget(tile, i / 2, i % 2);
        // Kept in the order of featureTiles, which refreshTiles relies on.
        m_tiles.append(tile);
    }
    card->addRow(grid);
    return card;
}

// Pairs new tiles with existing views by position, so featureTiles must return the same panes in
// the same order every time. The double bound keeps a list of another length from reading past
// either end; views without a partner keep their old state.
void GeneralSettingsView::refreshTiles()
{
    const QList<FeatureTile> tiles = featureTiles(FeatureOverview::current());
    for (int i = 0; i < tiles.size() && i < m_tiles.size(); ++i)
        m_tiles[i]->setTile(tiles[i]);
}

SettingsCard *GeneralSettingsView::makeLanguageCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Ngôn ngữ")), QStringLiteral("globe"),
        localized(QStringLiteral(
            "Đổi ngay, không cần khởi động lại. Lanternglass đọc ngôn ngữ này mỗi lần mở cửa sổ xem trước.")),
        this);
    auto *picker = new QWidget;
    picker->setFixedWidth(240);
    auto *row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The group is exclusive by default, so checking one language unchecks the other.
    auto *group = new QButtonGroup(picker);
    const QColor accent = Colors::accent();
    for (AppLanguage language : allAppLanguages) {
        auto *button = new QPushButton(displayName(language), picker);
        button->setCheckable(true);
        // Sets the starting choice without a language change: setChecked does not emit clicked,
        // the signal that leads to chooseLanguage.
        button->setChecked(Loc::shared().language() == language);
        button->setFont(uiFont(12));
        button->setCursor(Qt::PointingHandCursor);
        // The first button gets the rounded left corners and every other one the rounded right
        // corners, which joins exactly two buttons into one control. A third language would need a
        // case for the middle.
        const bool first = language == allAppLanguages.front();
        // The accent colour is written into the style sheet as text, so these buttons keep the
        // accent that was current when the card was built.
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: white; color: rgba(0,0,0,217); border: 1px solid rgba(0,0,0,40); padding: 3px 8px; %1 }QPushButton:checked { background: %2; color: white; border-color: %2; }")
                .arg(first ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
                           : QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;"),
                     accent.name()));
        group->addButton(button);
        row->addWidget(button);
        m_languageButtons.insert(language, button);
        connect(button, &QPushButton::clicked, this, [this, language] { chooseLanguage(language); });
    }
    card->addRow(new SettingsRow(localized(QStringLiteral("Ngôn ngữ giao diện")),
                                 localized(QStringLiteral("Tiếng Việt hoặc English (US)")),
                                 QStringLiteral("character.bubble"), picker, card));
    return card;
}

void GeneralSettingsView::chooseLanguage(AppLanguage language)
{
    // Pressing the language already in use stops here, so it causes no rebuild. The queued call
    // below captures only the language and has Loc as its context, so it does not depend on this
    // view still existing.
    if (Loc::shared().language() == language)
        return;
    // In the next turn: this view is rebuilt by the change.
    QMetaObject::invokeMethod(
        &Loc::shared(), [language] { Loc::shared().setLanguage(language); }, Qt::QueuedConnection);
}

SettingsCard *GeneralSettingsView::makeStartupCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Khởi động")), QStringLiteral("power"), std::nullopt, this);
    LaunchAtLogin &login = LaunchAtLogin::shared();
    m_loginRow = new ToggleRow(localized(QStringLiteral("Khởi động cùng máy tính")), LaunchAtLogin::statusText(),
                               QStringLiteral("macwindow.badge.plus"), login.isEnabled(), false, card);
    // The switch only passes the wish on. What the row finally shows is set by refreshStartup from
    // the state LaunchAtLogin reports.
    connect(m_loginRow, &ToggleRow::toggled, this, [](bool on) { LaunchAtLogin::shared().setEnabled(on); });
    card->addRow(m_loginRow);
    // refreshStartup works on m_startupCard, so the member must be set before that call and cannot
    // wait for the constructor's own assignment of the returned card.
    m_startupCard = card;
    refreshStartup();
    return card;
}

// Can run any number of times: it sets the switch, subtitle and footer from the current state, and
// adds or removes the approval row only when the need for it has changed.
void GeneralSettingsView::refreshStartup()
{
    LaunchAtLogin &login = LaunchAtLogin::shared();
    m_loginRow->setOn(login.isEnabled());
    m_loginRow->setSubtitle(LaunchAtLogin::statusText());
    const std::optional<QString> error = login.lastError();
    // Set on every call, so an error that has since gone away also takes its footer with it.
    m_startupCard->setFooter(error ? std::optional<QString>(localizedFormat(QStringLiteral("Lỗi: %@"), {*error}))
                                   : std::nullopt);
    const bool needsApproval = LaunchAtLogin::status() == LaunchAtLogin::Status::requiresApproval;
    // m_approvalRow doubles as the record of whether the row is on the card. Testing it with the
    // status keeps repeated calls from adding a second row or deleting one twice.
    if (needsApproval && !m_approvalRow) {
        m_approvalDivider = new RowDivider(m_startupCard);
        m_startupCard->addRow(m_approvalDivider);
        QPushButton *open = makeSmallButton(localized(QStringLiteral("Mở thư mục khởi động")));
        // The desktop keeps its startup entries in this folder; show it.
        connect(open, &QPushButton::clicked, this, [] {
            // absolutePath drops the file name: for an entry /x/autostart/app.desktop, the folder
            // /x/autostart is opened.
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(LaunchAtLogin::entryPath()).absolutePath()));
        });
        m_approvalRow
            = new SettingsRow(localized(QStringLiteral("Cần bật khởi động cùng phiên")),
                              localized(QStringLiteral("Hãy bật app trong danh sách ứng dụng khởi động cùng phiên.")),
                              QStringLiteral("exclamationmark.triangle"), open, m_startupCard);
        m_startupCard->addRow(m_approvalRow);
    } else if (!needsApproval && m_approvalRow) {
        // The next call must see m_approvalRow as null to know that the row is gone. Nothing is
        // assigned here, so that has to come from the pointer's own type.
        delete m_approvalRow;
        delete m_approvalDivider;
    }
}

SettingsCard *GeneralSettingsView::makePermissionsCard()
{
    const QString name = appDisplayName();
    auto *card = new SettingsCard(
        localized(QStringLiteral("Quyền hệ thống")), QStringLiteral("lock.shield"),
        localizedFormat(
            QStringLiteral(
                "Bấm “Cấp quyền” để %@ tự bật quyền khi máy tính cho phép (vd: hỗ trợ tiếp cận); nút bên cạnh mở cài đặt của máy tính nếu có. Trạng thái tự cập nhật trong vài giây; nếu vẫn chưa nhận, hãy thoát rồi mở lại %@."),
            {name, name}),
        this);
    // Set before the call, as in makeStartupCard, because refreshPermissions parents its rows to
    // this card and adds them to it.
    m_permissionsCard = card;
    refreshPermissions();
    return card;
}

void GeneralSettingsView::refreshPermissions()
{
    // m_permissionWidgets holds rows and dividers alike, so this removes both. The pointers in
    // m_permissionRows refer to the same deleted rows, so that list has to be emptied too before
    // it is filled again.
    qDeleteAll(m_permissionWidgets);
    m_permissionWidgets.clear();
    m_permissionRows.clear();
    Permissions &perms = Permissions::shared();
    // Only what the desktop offers gets a button.
    auto open = [](PrivacyPane pane) -> std::function<void()> {
        if (!Permissions::hasPrivacySettings(pane))
            return {};
        return [pane] { Permissions::openPrivacySettings(pane); };
    };
    auto ask = [](PrivacyPane pane) -> std::function<void()> {
        // An empty function stands for a permission that cannot be requested here. This is decided
        // while the row is built, which is one reason the rows are rebuilt and not updated in
        // place.
        if (!Permissions::canRequest(pane))
            return {};
        return [pane] { Permissions::shared().request(pane); };
    };
    // The desktop's note, when it has one, says more than granted or not.
    auto status = [](PrivacyPane pane, std::optional<QString> otherwise) -> std::optional<QString> {
        // An empty note falls back to the given text. Accessibility and screen recording pass no
        // fallback, so without a note they hand their row no status text.
        const QString note = Permissions::note(pane);
        return note.isEmpty() ? otherwise : std::optional<QString>(note);
    };
    const QString request = localized(QStringLiteral("Cấp quyền"));
    // Automation has more states than granted or not, so its flag is true only for
    // AutomationStatus::granted and its fallback text names the exact state. Full disk access
    // brings its own wording, because it is optional, and labels its request button as opening the
    // settings.
    m_permissionRows
        << new PermissionRow(
               localized(QStringLiteral("Trợ năng (Accessibility)")),
               localized(QStringLiteral("Bắt buộc – Tìm kiếm nhanh, Tallowin, Brisknav, lắc chuột của Drop Shelf")),
               QStringLiteral("accessibility"), perms.accessibility(), status(PrivacyPane::accessibility, std::nullopt),
               request, ask(PrivacyPane::accessibility), open(PrivacyPane::accessibility), m_permissionsCard)
        << new PermissionRow(localized(QStringLiteral("Ghi màn hình (Screen Recording)")),
                             localized(QStringLiteral("Ảnh xem trước cửa sổ của Tallowin và Alt+Tab")),
                             QStringLiteral("rectangle.dashed.badge.record"), perms.screenRecording(),
                             status(PrivacyPane::screenRecording, std::nullopt), request,
                             ask(PrivacyPane::screenRecording), open(PrivacyPane::screenRecording), m_permissionsCard)
        << new PermissionRow(
               localized(QStringLiteral("Trợ năng ▸ trình quản lý file")),
               localized(QStringLiteral(
                   "Brisknav đọc tab trình quản lý file; Tìm kiếm nhanh cho trình quản lý file đi theo thư mục")),
               QStringLiteral("applescript"), perms.automation() == AutomationStatus::granted,
               status(PrivacyPane::automation, displayText(perms.automation())), request, ask(PrivacyPane::automation),
               open(PrivacyPane::automation), m_permissionsCard)
        << new PermissionRow(
               localized(QStringLiteral("Toàn quyền truy cập ổ đĩa")),
               localized(QStringLiteral("Khuyến nghị – để index toàn cục quét được Mail, Desktop, iCloud…")),
               QStringLiteral("externaldrive.badge.checkmark"), perms.fullDiskAccess(),
               status(PrivacyPane::fullDiskAccess,
                      localized(perms.fullDiskAccess() ? QStringLiteral("Đã cấp")
                                                       : QStringLiteral("Chưa cấp (tuỳ chọn)"))),
               localized(QStringLiteral("Mở cài đặt")), ask(PrivacyPane::fullDiskAccess),
               open(PrivacyPane::fullDiskAccess), m_permissionsCard);
    // Adds the rows in list order with a divider before each but the first. Four rows give three
    // dividers, and all seven widgets are recorded for the next rebuild to delete.
    for (int i = 0; i < m_permissionRows.size(); ++i) {
        if (i > 0) {
            auto *divider = new RowDivider(m_permissionsCard);
            m_permissionWidgets << divider;
            m_permissionsCard->addRow(divider);
        }
        m_permissionWidgets << m_permissionRows[i];
        m_permissionsCard->addRow(m_permissionRows[i]);
    }
}

SettingsCard *GeneralSettingsView::makeMemoryCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Bộ nhớ")), QStringLiteral("memorychip"),
        localized(QStringLiteral(
            "Tối ưu RAM: 1 tiến trình cho mọi tính năng · bảng tìm kiếm/Cài đặt/kệ bị huỷ hẳn khi đóng · ảnh thumbnail giải phóng ngay khi ẩn · icon dùng chung theo loại file · SQLite giới hạn 4 MB cache · quét index theo từng lô nhỏ.")),
        this);
    m_memoryLabel = makeLabel(m_memory, uiFont(15, QFont::DemiBold, FontDesign::rounded), Colors::primary());
    m_memoryLabel->setObjectName(QStringLiteral("memoryValue"));
    // Sized once for the widest reading, so a new reading every tick repaints the label alone
    // instead of laying out the whole pane again.
    m_memoryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Assumes that no reading is wider than this sample in the label's font. The height comes from
    // the first reading, so the text must be set before this line.
    m_memoryLabel->setFixedSize(m_memoryLabel->fontMetrics().horizontalAdvance(QStringLiteral("8888.8 MB")) + 4,
                                m_memoryLabel->sizeHint().height());
    // The caption gives the update interval as fixed text, so a change to kTickInterval needs a
    // matching change here and in the translations.
    card->addRow(new SettingsRow(localized(QStringLiteral("RAM đang dùng")),
                                 localized(QStringLiteral("Cập nhật mỗi 2 giây")),
                                 QStringLiteral("gauge.with.dots.needle.33percent"), m_memoryLabel, card));
    card->addRow(new RowDivider(card));
    m_purgeButton = makeSmallButton(localized(QStringLiteral("Giải phóng")));
    connect(m_purgeButton, &QPushButton::clicked, this, &GeneralSettingsView::purge);
    // Kept in a member so that purge can later write its result into the subtitle.
    m_purgeRow = new SettingsRow(localized(QStringLiteral("Giải phóng bộ nhớ đệm")),
                                 localized(QStringLiteral("Xoá icon/ảnh tạm, trả bộ nhớ rảnh về cho hệ thống")),
                                 QStringLiteral("sparkles"), m_purgeButton, card);
    card->addRow(m_purgeRow);
    return card;
}

// Measures the footprint, releases memory, and measures again after kPurgeReportDelay; the
// difference is what the row reports. Each press carries its own starting value into the delayed
// call, so two presses close together do not mix up their figures.
void GeneralSettingsView::purge()
{
    const qint64 before = footprintBytes();
    purgeMemory();
    scheduler().after(kPurgeReportDelay, this, [this, before] {
        const qint64 after = footprintBytes();
        // The program keeps running during the delay and may have grown. With 210 MB before and
        // 200 after, it reports 10 MB; with 200 before and 205 after, it reports 0 and not a
        // negative amount.
        const qint64 freed = before > after ? before - after : 0;
        // Stored as well as shown, so that the next tick compares its reading with the text now on
        // the label.
        m_memory = footprintText();
        m_memoryLabel->setText(m_memory);
        m_purgeMessage = localizedFormat(QStringLiteral("Đã giải phóng %@"), {memoryCountText(freed)});
        m_purgeRow->setSubtitle(m_purgeMessage);
    });
}

// Permissions and the autostart entry announce their own changes, which refresh their rows;
// the tick itself touches the memory reading and asks the features how they run.
void GeneralSettingsView::tick()
{
    // Both refreshes come before refreshTiles, so any state they update at once is in place when
    // the tiles are asked for.
    Permissions::shared().refresh();
    LaunchAtLogin::shared().refresh();
    refreshTiles();
    const QString memory = footprintText();
    // The readings are compared as text, so a change too small to alter the displayed digits
    // counts as none and the label is left alone.
    if (memory == m_memory)
        return;
    m_memory = memory;
    m_memoryLabel->setText(m_memory);
}

} // namespace qb

#include "moc_GeneralSettingsView.cpp"
