/*
 * Lays out the Donut's settings as a column of cards and keeps them in step with the stored
 * settings, the controller and the installed tools. The make functions build the widgets once,
 * mostly with placeholder states; refresh() then fills in the real ones. Controls write straight
 * to AppSettings, and its change signal, like those of the controller and the engines, leads back
 * to refresh(). That makes refresh() the place where the stored state reaches the widgets, and it
 * has to be harmless to run at any time after the cards exist.
 */
#include "DonutSettingsView.h"

#include "AppSettings.h"
#include "Colors.h"
#include "Controls.h"
#include "DonutController.h"
#include "DonutPaneState.h"
#include "Engines.h"
#include "FileCategory.h"
#include "FlowLayout.h"
#include "Fonts.h"
#include "InfoRow.h"
#include "KeyCap.h"
#include "Localized.h"
#include "PresetChip.h"
#include "SessionKind.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "ToggleRow.h"
#include "ViewText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace qb {
namespace {

constexpr int kQualitySteps = 20; // the slider counts in 0.05 steps

// A file name in a capsule, as the trigger keys' illustrations show them.
QLabel *fileChip(const QString &name, bool result, bool struck, QWidget *parent)
{
    // The background takes its tint from this colour even when the name is struck out; only the
    // text switches to the faded secondary colour.
    const QColor color = result ? Colors::accent() : Colors::primary();
    QFont font = uiFont(11, QFont::Medium, FontDesign::monospaced);
    font.setStrikeOut(struck);
    QLabel *chip = makeLabel(name, font, struck ? Colors::at(Colors::secondary(), 0.7) : color, parent);
    // In a Qt style sheet this alpha counts from 0 to 255, so 23 is a tint of about 9%.
    chip->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1,%2,%3,23); border-radius: 9px; padding: 2px 8px; }")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue()));
    return chip;
}

// What differs between the two trigger key rows. The struck flag applies to the original's file
// name, and color is shared by the title and the badge.
struct KeyRowText {
    QString key;
    QString title;
    QColor color;
    QString description;
    bool struck;
    QString badge;
};

// Builds one row: the key cap on the left, and on the right the title, the description and an
// example of which files remain afterwards. The example names are the same for both keys, so only
// the strike-out and the badge tell the outcomes apart.
QWidget *keyRow(const KeyRowText &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 10, 8, 10);
    layout->setSpacing(14);
    auto *keyColumn = new QWidget(row);
    // A fixed width lets the texts of both rows start at the same x, however wide the key cap is.
    keyColumn->setFixedWidth(58);
    auto *keys = new QVBoxLayout(keyColumn);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->addWidget(new KeyCap(text.key, keyColumn), 0, Qt::AlignHCenter);
    layout->addWidget(keyColumn, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(makeLabel(text.title, uiFont(13.5, QFont::DemiBold), text.color, row));
    texts->addWidget(makeWrappingLabel(text.description, uiFont(12), Colors::secondary(), row));
    auto *example = new QHBoxLayout;
    example->setSpacing(6);
    example->addWidget(fileChip(QStringLiteral("ContentView.swift"), false, text.struck, row));
    auto *arrow = new QLabel(row);
    arrow->setPixmap(
        symbolPixmap(QStringLiteral("arrow.right"), 11, Colors::secondary(), QFont::Normal, row->devicePixelRatioF()));
    example->addWidget(arrow);
    example->addWidget(fileChip(QStringLiteral("ContentView.swift.txt"), true, false, row));
    example->addWidget(makeLabel(text.badge, uiFont(11, QFont::DemiBold), text.color, row));
    // Takes up the spare width, so the chips and the badge stay together at the left.
    example->addStretch(1);
    texts->addLayout(example);
    // The stretch factor gives the text column the width the key column leaves, which the wrapping
    // description needs.
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

DonutSettingsView::DonutSettingsView(AppSettings &settings, DonutController &donut, Engines &engines, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_donut(donut)
    , m_engines(engines)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    // The cards appear in the order they are added. All of them must be built before the
    // connections and the first refresh() below, because refresh() uses the widgets that the make
    // functions store in members, without null checks.
    column->addWidget(m_generalCard = makeGeneralCard());
    column->addWidget(m_keysCard = makeKeysCard());
    column->addWidget(makeResultCard());
    column->addWidget(makeToolsCard());
    column->addWidget(makePresetsCard());
    column->addWidget(makeUsageCard());

    // Changes made by this pane's own controls come back through this signal too, so their
    // handlers need not update other widgets themselves.
    connect(&m_settings, &AppSettings::changed, this, &DonutSettingsView::refresh);
    connect(&m_donut, &DonutController::isActiveChanged, this, &DonutSettingsView::refresh);
    // The loop works because these signals share one signature and so one pointer type. A new tool
    // needs its signal here as well as its row in donutToolRows(), or the pane would not notice
    // when it is found.
    for (auto signal : {&Engines::ffmpegChanged, &Engines::sofficeChanged, &Engines::sevenZipChanged,
                        &Engines::rarChanged, &Engines::unarChanged, &Engines::unrarChanged, &Engines::zstdChanged,
                        &Engines::brotliChanged, &Engines::lrzipChanged, &Engines::wimlibChanged})
        connect(&m_engines, signal, this, &DonutSettingsView::refresh);
    // Replaces the placeholders the cards were built with, such as the empty status text and the
    // fixed toggle states.
    refresh();
}

void DonutSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_engines.detect(); // tools installed or removed while the program runs show up
}

// Builds the card with the main switch and the status row. The card is kept in a member because
// refresh() puts the reason for an inactive trigger into its footer.
SettingsCard *DonutSettingsView::makeGeneralCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Chung")), QStringLiteral("circle.hexagongrid"),
                                  std::nullopt, this);
    m_enabled = new ToggleRow(
        localized(QStringLiteral("Bật Donut chuyển đổi")),
        localized(QStringLiteral(
            "Kéo file rồi giữ Shift hoặc Alt → vòng donut hiện ngay tại con trỏ; thả file lên 1 định dạng để chuyển đổi")),
        QStringLiteral("power"), m_settings.value<bool>(AppSettings::Key::dnEnabled), false, card);
    // The setting is stored before apply(), and refresh() comes last, so that the pill and the
    // footer show the state apply() left behind.
    connect(m_enabled, &ToggleRow::toggled, this, [this](bool on) {
        m_settings.setValue(AppSettings::Key::dnEnabled, on);
        m_donut.apply();
        refresh();
    });
    card->addRow(m_enabled);
    card->addRow(new RowDivider(card));
    // Starts off and without text; refresh() sets both.
    m_status = new StatusPill(false, QString(), card);
    m_statusRow = new SettingsRow(localized(QStringLiteral("Trạng thái")), std::nullopt,
                                  QStringLiteral("waveform.path.ecg"), m_status, card);
    card->addRow(m_statusRow);
    return card;
}

// Explains the two trigger keys and holds no controls. The whole card is faded by refresh() while
// the Donut is off.
QWidget *DonutSettingsView::makeKeysCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Phím kích hoạt")), QStringLiteral("keyboard"),
        localized(QStringLiteral(
            "Chỉ cần giữ 1 trong 2 phím trong lúc kéo file. Giữ cả 2 phím cùng lúc thì Shift được ưu tiên (an toàn: không thay thế file gốc). Khi thay thế, file gốc được chuyển vào Thùng rác (không xoá vĩnh viễn) nên vẫn khôi phục được.")),
        this);
    card->addRow(
        keyRow({QStringLiteral("Shift"), localized(QStringLiteral("Giữ file gốc")), Colors::system(SystemColor::green),
                localized(QStringLiteral("Tạo file mới cùng thư mục, file gốc giữ nguyên")), false,
                localized(QStringLiteral("Giữ cả 2 file"))},
               card));
    card->addRow(new RowDivider(card));
    // The original's name is struck out in this row because with Alt that file ends up in the
    // trash.
    card->addRow(keyRow(
        {QStringLiteral("Alt"), localized(QStringLiteral("Thay thế file gốc")), Colors::system(SystemColor::orange),
         localized(QStringLiteral("File đã chuyển đổi thế chỗ file gốc; file gốc vào Thùng rác")) + QStringLiteral(". ")
             + localized(QStringLiteral(
                 "Nhấn Alt sau khi đã bắt đầu kéo: giữ Alt ngay từ lúc nhấn chuột thì trình quản lý cửa sổ sẽ kéo cửa sổ đi.")),
         true, localized(QStringLiteral("Chỉ còn file .txt"))},
        card));
    return card;
}

SettingsCard *DonutSettingsView::makeResultCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("File kết quả")), QStringLiteral("doc.badge.arrow.up"),
                                  std::nullopt, this);
    // The off state here and the on state of the next toggle are placeholders, not defaults:
    // refresh() overwrites them with the stored values.
    m_reveal = new ToggleRow(localized(QStringLiteral("Hiện file kết quả trong trình quản lý file")),
                             localized(QStringLiteral("Chọn sẵn file vừa tạo sau khi chuyển đổi xong")),
                             QStringLiteral("folder"), false, false, card);
    connect(m_reveal, &ToggleRow::toggled, this,
            [this](bool on) { m_settings.setValue(AppSettings::Key::dnRevealResult, on); });
    card->addRow(m_reveal);
    card->addRow(new RowDivider(card));
    m_hud = new ToggleRow(localized(QStringLiteral("Hiện thông báo tiến trình")),
                          localized(QStringLiteral("Thông báo nhỏ ở giữa-trên màn hình: đang chạy → xong / lỗi")),
                          QStringLiteral("bell"), true, false, card);
    connect(m_hud, &ToggleRow::toggled, this,
            [this](bool on) { m_settings.setValue(AppSettings::Key::dnShowHUD, on); });
    card->addRow(m_hud);
    card->addRow(new RowDivider(card));

    auto *trailing = new QWidget(card);
    auto *layout = new QHBoxLayout(trailing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_quality = new QSlider(Qt::Horizontal, trailing);
    m_quality->setFixedWidth(160);
    // Has to come before the connection below: raising the minimum moves the slider from 0 to 6
    // and emits valueChanged, which would otherwise overwrite the stored quality with 0.30 each
    // time the pane is built.
    m_quality->setRange(6, kQualitySteps); // 0.30 … 1.00
    // Page keys and clicks in the groove move by one step of 0.05; Qt's default page step of 10
    // would jump by half the scale.
    m_quality->setPageStep(1);
    // Step 14 is stored as 14 / 20 = 0.70. The label is not touched here; it follows through
    // refresh().
    connect(m_quality, &QSlider::valueChanged, this,
            [this](int step) { m_settings.setValue(AppSettings::Key::dnJPEGQuality, double(step) / kQualitySteps); });
    m_qualityLabel
        = makeLabel(QString(), uiFont(11, QFont::Normal, FontDesign::monospaced), Colors::secondary(), trailing);
    // A fixed width keeps the slider in place while the text changes between two and three digits.
    m_qualityLabel->setFixedWidth(42);
    m_qualityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_quality);
    layout->addWidget(m_qualityLabel);
    card->addRow(new SettingsRow(
        localized(QStringLiteral("Chất lượng JPG / HEIC")),
        localized(QStringLiteral("Áp dụng khi chuyển ảnh (hoặc trang PDF) sang JPG/HEIC; múi “JPG 70%” luôn dùng 70%")),
        QStringLiteral("slider.horizontal.3"), trailing, card));
    return card;
}

// Builds one row per outside tool and a last row that searches again. The set of rows is fixed at
// this point; later changes only alter subtitles and pills.
SettingsCard *DonutSettingsView::makeToolsCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Công cụ mở rộng (tuỳ chọn)")), QStringLiteral("wrench.and.screwdriver"),
        localized(QStringLiteral(
            "Không cài cũng dùng được: ảnh, PDF, tài liệu, âm thanh/video phổ biến, dữ liệu, nén file và Swift → TXT chạy bằng công cụ có sẵn của hệ thống. Cài thêm để mở khoá thêm định dạng.")),
        this);
    // Rows and pills are appended in the order of donutToolRows(), and refreshTools() finds them
    // again by that index, so nothing else may be added to either list.
    for (const DonutToolRow &tool : donutToolRows(m_engines.snapshot())) {
        auto *pill = new StatusPill(tool.found, QString(), card);
        auto *row = new SettingsRow(tool.title, tool.subtitle, tool.symbol, pill, card);
        m_toolRows.append(row);
        m_toolPills.append(pill);
        card->addRow(row);
        // The last tool gets a divider too, because the row for checking again follows it.
        card->addRow(new RowDivider(card));
    }
    m_check = makeSmallButton(localized(QStringLiteral("Kiểm tra")), card);
    // Nothing is updated on the click itself: tools that appear or vanish are reported by the
    // engine signals connected in the constructor.
    connect(m_check, &QPushButton::clicked, &m_engines, &Engines::detect);
    card->addRow(new SettingsRow(localized(QStringLiteral("Kiểm tra lại")),
                                 localized(QStringLiteral("Dò lại sau khi bạn cài hoặc gỡ công cụ")),
                                 QStringLiteral("arrow.clockwise"), m_check, card));
    return card;
}

// Builds one block per file category, each with a header line and a flow of clickable preset
// chips. The chips of all categories go into one list, which refreshChips() walks.
SettingsCard *DonutSettingsView::makePresetsCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Định dạng trên vòng donut")), QStringLiteral("checklist"),
        localized(QStringLiteral(
            "Bấm để bật/tắt từng định dạng. Vòng donut chỉ hiện các định dạng đang bật, phù hợp với loại file bạn kéo (tối đa 12 múi). Định dạng cần công cụ mở rộng chưa cài sẽ có biểu tượng khoá.")),
        this);
    // Collected first, so that categories without presets get no empty block and the loop below
    // knows which block is the last.
    QList<FileCategory> listed;
    for (FileCategory category : FileCategories::all()) {
        if (!ConvertPreset::presets(category).isEmpty())
            listed.append(category);
    }
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const FileCategory category = listed.at(i);
        auto *block = new QWidget(card);
        // Named after the category's raw value, so a block can be looked up among the card's
        // children.
        block->setObjectName(FileCategories::rawValue(category));
        auto *layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->setSpacing(6);
        auto *icon = new QLabel(block);
        icon->setFixedWidth(18);
        icon->setPixmap(symbolPixmap(FileCategories::symbol(category), 12, Colors::secondary(), QFont::Normal,
                                     block->devicePixelRatioF()));
        header->addWidget(icon);
        m_categoryTitles.append(FileCategories::title(category));
        header->addWidget(
            makeLabel(FileCategories::title(category), uiFont(12.5, QFont::DemiBold), Colors::primary(), block));
        QLabel *example = makeLabel(categoryExample(category), uiFont(10.5), Colors::tertiary(), block);
        example->setMinimumWidth(0);
        // With no minimum width and an ignored size hint, a long example is cut short instead of
        // forcing the whole pane to grow wider.
        example->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        header->addWidget(example, 1);
        layout->addLayout(header);
        auto *chips = new QWidget(block);
        auto *flow = new FlowLayout(6, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ConvertPreset &preset : ConvertPreset::presets(category)) {
            auto *chip = new PresetChip(preset, chips);
            // The id is copied into the handler: preset refers to an element of a temporary list
            // that is gone once the loop ends, long before any click.
            connect(chip, &PresetChip::clicked, this, [this, id = preset.id] {
                // The list is read at the moment of the click, so earlier clicks are kept. The
                // chip is not redrawn here; the changed setting leads to refreshChips().
                m_settings.setValue(
                    AppSettings::Key::dnDisabledPresets,
                    toggledPresets(m_settings.value<QStringList>(AppSettings::Key::dnDisabledPresets), id));
            });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        layout->addWidget(chips);
        card->addRow(block);
        // Dividers go between blocks only: with three categories listed, after the first and the
        // second.
        if (i + 1 < listed.size())
            card->addRow(new RowDivider(card));
    }
    return card;
}

// Static instructions in numbered steps; nothing here is kept in a member or changed by refresh().
SettingsCard *DonutSettingsView::makeUsageCard()
{
    auto *card
        = new SettingsCard(localized(QStringLiteral("Cách dùng")), QStringLiteral("lightbulb"), std::nullopt, this);
    const QStringList steps = {
        localized(QStringLiteral("Bắt đầu kéo 1 hoặc nhiều file (trình quản lý file, Desktop…).")),
        localized(QStringLiteral(
            "Giữ Shift (giữ file gốc) hoặc Alt (thay thế file gốc) trong lúc kéo → vòng donut hiện ngay tại con trỏ, chỉ gồm các định dạng phù hợp với loại file.")),
        localized(QStringLiteral(
            "Thả file lên 1 định dạng trên vòng để chuyển đổi. Thả ra ngoài vòng (hoặc vào lỗ ở giữa) để huỷ.")),
        localized(QStringLiteral(
            "Mã nguồn: kéo ContentView.swift lên múi TXT → tạo ContentView.swift.txt. Kéo file .swift.txt lên múi “Bỏ .txt” để trả lại đuôi gốc.")),
        localized(QStringLiteral(
            "Nén: chọn NHIỀU file, giữ Shift và kéo nhẹ → rê lên múi “Nén” để hiện vòng ngoài các định dạng (ZIP, 7Z, RAR, TAR, TAR.GZ/BZ2/XZ/LZ/ZST/BR/LRZ, ISO, AAR, WIM, DMG) → thả lên định dạng muốn → chọn tên, phương pháp nén, chia nhỏ, mật khẩu rồi bấm Nén.")),
        localized(QStringLiteral(
            "Giải nén: kéo file nén (zip, 7z, rar, tar, gz, xz, iso, dmg, file nhiều phần .001/.part1.rar…) + giữ Shift → thả lên múi “Giải nén”. File có mật khẩu sẽ được hỏi mật khẩu.")),
    };
    // The index counts from 0 and the displayed step numbers from 1.
    for (int i = 0; i < steps.size(); ++i)
        card->addRow(new StepRow(i + 1, steps[i], card));
    return card;
}

// Reads the opacity from the installed effect rather than from the setting, so it tells how the
// card is really drawn: 0.55 while faded, 1.0 when refresh() has removed the effect.
qreal DonutSettingsView::keysOpacity() const
{
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_keysCard->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Brings the controls in line with the current settings, trigger and tools. It runs after each
// reported change, including those the controls cause, so it must not write settings itself;
// otherwise one change could set off another.
void DonutSettingsView::refresh()
{
    const bool enabled = m_settings.value<bool>(AppSettings::Key::dnEnabled);
    m_enabled->setOn(enabled);
    // Taken from the controller and not from the switch: the Donut can be enabled while its
    // trigger could not start, and the pill then says it is off.
    const bool active = m_donut.isActive();
    m_status->setState(active, active ? localized(QStringLiteral("Đang chạy")) : localized(QStringLiteral("Đang tắt")));
    // The trigger needs the session's global input (an X11 session); without it the pane says why.
    QString reason
        = !m_donut.inactiveReason().isEmpty() ? m_donut.inactiveReason() : m_donut.trigger().availability().reason;
    if (reason.isEmpty())
        reason = desktopReachNote();
    // An empty text becomes no footer at all. The controller's own reason comes first, then the
    // trigger's availability, and the general desktop note only when both are empty.
    m_generalCard->setFooter(reason.isEmpty() ? std::optional<QString>() : std::optional<QString>(reason));
    // Faded only while off: an effect in place costs an offscreen pass on every paint.
    if (enabled) {
        // Qt deletes the installed effect when it is replaced, here by none, so nothing has to be
        // freed.
        m_keysCard->setGraphicsEffect(nullptr);
    } else if (!m_keysCard->graphicsEffect()) {
        // Reached only when no effect is in place, so repeated refreshes while off keep the
        // existing one instead of building a new one each time.
        auto *fade = new QGraphicsOpacityEffect(m_keysCard);
        fade->setOpacity(0.55);
        m_keysCard->setGraphicsEffect(fade);
    }

    for (auto [row, key] :
         {std::pair{m_reveal, AppSettings::Key::dnRevealResult}, std::pair{m_hud, AppSettings::Key::dnShowHUD}}) {
        // While the Donut is off, both toggles still show their stored values but cannot be
        // changed.
        row->setOn(m_settings.value<bool>(key));
        row->setEnabled(enabled);
    }
    const double quality = m_settings.value<double>(AppSettings::Key::dnJPEGQuality);
    {
        // Without the blocker, showing a value would also store it. A stored 0.87 gives 17.4, so
        // the slider goes to 17, and its handler would write back 0.85; a value below 0.30 would
        // be raised to the slider's minimum in the same way.
        const QSignalBlocker blocker(m_quality);
        m_quality->setValue(int(std::lround(quality * kQualitySteps)));
    }
    // Shows the stored value and not the slider's step, so 0.87 reads as 87% although the slider
    // stands at 85%.
    m_qualityLabel->setText(qualityPercentText(quality));
    refreshTools();
    refreshChips();
}

// Updates the rows made by makeToolsCard() in place. Titles and symbols do not depend on what is
// installed, so only the subtitle and the pill are set again.
void DonutSettingsView::refreshTools()
{
    const QList<DonutToolRow> tools = donutToolRows(m_engines.snapshot());
    // Pairs tools with widgets by index; the second bound keeps the access in range should the
    // lists differ in length.
    for (qsizetype i = 0; i < tools.size() && i < m_toolRows.size(); ++i) {
        m_toolRows.at(i)->setSubtitle(tools.at(i).subtitle);
        m_toolPills.at(i)->setState(tools.at(i).found,
                                    tools.at(i).found ? localized(QStringLiteral("Đã cài"))
                                                      : localized(QStringLiteral("Chưa cài")));
    }
}

// Gives each chip its state again from the disabled list and the tools. The settings and the
// snapshot are read once for all chips, so they are all judged against the same state.
void DonutSettingsView::refreshChips()
{
    const QStringList disabled = m_settings.value<QStringList>(AppSettings::Key::dnDisabledPresets);
    const EngineSet engines = m_engines.snapshot();
    // A chip is matched to its preset by id, and the table saves a search through all presets for
    // each chip.
    QHash<QString, ConvertPreset> byId;
    for (const ConvertPreset &preset : ConvertPreset::all())
        byId.insert(preset.id, preset);
    // The const view keeps the loop from detaching, and so copying, the member list.
    for (PresetChip *chip : std::as_const(m_chips))
        chip->setState(donutChipState(byId.value(chip->presetId()), disabled, engines));
}

} // namespace qb

#include "moc_DonutSettingsView.cpp"
