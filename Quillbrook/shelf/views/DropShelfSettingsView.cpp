/*
 * Builds the settings pane as four cards and keeps its controls in step with the stored settings
 * and the shelf controller. A user's change is written to AppSettings by the control's handler,
 * and the toggles and the sensitivity picker then have the controller apply the shake settings.
 * The way back is refresh(), run by change signals from AppSettings, the controller and
 * Permissions: it rereads the state and sets the controls, what is enabled, the opening card's
 * footer and the pill. The cards have to be built before the first refresh(), which uses the
 * members they fill.
 */
#include "DropShelfSettingsView.h"

#include "AppSettings.h"
#include "Colors.h"
#include "Controls.h"
#include "CopyMoveSwitch.h"
#include "DropShelfController.h"
#include "InfoRow.h"
#include "Localized.h"
#include "Permissions.h"
#include "SegmentedPicker.h"
#include "SessionKind.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "ToggleRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {
namespace {

using Key = AppSettings::Key;

bool setting(Key key)
{
    return AppSettings::shared().value<bool>(key);
}

// The text as rich text with the pin pictograph drawn by the program (no font on the desktop
// need have it), in the label's colour and size.
void showWithDrawnPin(QLabel *label)
{
    const QString pin = QStringLiteral("📌");
    // The label needs its final text before this runs, since the pin is looked for in what it
    // holds now. Text without a pin keeps its format untouched.
    if (!label || !label->text().contains(pin))
        return;
    // Qt reports a point size of -1 for a font sized in pixels, so 11 stands in for it. At 11
    // points the picture's side is 13.2, rounded to 13.
    const qreal points = label->font().pointSizeF() > 0 ? label->font().pointSizeF() : 11;
    const int side = qRound(points * 1.2);
    const QString image
        = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%2\">")
              .arg(symbolImageUrl(QStringLiteral("pin.fill"), points, Colors::secondary()).toString().toHtmlEscaped())
              .arg(side);
    label->setTextFormat(Qt::RichText);
    // The text is escaped before the pin is replaced. The other way round, the image tag would be
    // escaped too and show as characters; without escaping, a "<" in a translation would be read
    // as markup.
    label->setText(label->text().toHtmlEscaped().replace(pin, image));
}

} // namespace

// The controller is kept by reference, so it has to outlive the view: the button handlers and
// refresh() call it at any later time.
DropShelfSettingsView::DropShelfSettingsView(DropShelfController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(makeGeneralCard());
    column->addWidget(makeOpeningCard());
    column->addWidget(makeBehaviourCard());
    column->addWidget(makeStepsCard());
    column->addStretch(1);
    // The pane's own writes come back through this signal as well, so a handler need not update
    // the other controls that depend on its setting. Turning the feature off, for example, stores
    // the value, and refresh() then greys the rest.
    connect(&AppSettings::shared(), &AppSettings::changed, this, &DropShelfSettingsView::refresh);
    connect(&m_controller, &DropShelfController::openCountChanged, this, &DropShelfSettingsView::refresh);
    connect(&m_controller, &DropShelfController::shakeActiveChanged, this, &DropShelfSettingsView::refresh);
    connect(&Permissions::shared(), &Permissions::accessibilityChanged, this, &DropShelfSettingsView::refresh);
    // None of the signals need have fired yet, so this first call gives the controls made without
    // a value their state, and creates the pill.
    refresh();
}

// Makes a row bound to one stored boolean: it starts with the stored value and writes each toggle
// back. The key travels as an int because the header does not include AppSettings, where the Key
// type is declared; it is cast back at each use.
ToggleRow *DropShelfSettingsView::toggle(const QString &title, const QString &subtitle, const QString &symbol, int key)
{
    auto *row = new ToggleRow(title, subtitle, symbol, setting(Key(key)));
    connect(row, &ToggleRow::toggled, this, [this, key](bool on) {
        // Stored first, so that the controller is called with the new value already in the
        // settings. The call follows toggles that have nothing to do with shaking too, as all of
        // them share this handler.
        AppSettings::shared().setValue(Key(key), on);
        m_controller.applyShakeSettings();
    });
    return row;
}

SettingsCard *DropShelfSettingsView::makeGeneralCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Chung")), QStringLiteral("tray.full"), std::nullopt, this);
    m_enabled = toggle(localized(QStringLiteral("Bật Drop Shelf")),
                       localized(QStringLiteral(
                           "Kệ nổi tạm để gom file rồi kéo thả sang ứng dụng, cửa sổ hoặc không gian làm việc khác")),
                       QStringLiteral("power"), int(Key::dsEnabled));
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_newShelf = makeSmallButton(localized(QStringLiteral("Kệ mới")), buttons);
    m_closeAll = makeSmallButton(localized(QStringLiteral("Đóng tất cả")), buttons);
    connect(m_newShelf, &QPushButton::clicked, this, [this] { m_controller.openShelf(); });
    connect(m_closeAll, &QPushButton::clicked, this, [this] { m_controller.closeAllShelves(); });
    row->addWidget(m_newShelf);
    row->addWidget(m_closeAll);
    // The subtitle starts empty; refresh() writes the number of open shelves into it.
    m_openRow
        = new SettingsRow(localized(QStringLiteral("Kệ đang mở")), QString(), QStringLiteral("square.stack"), buttons);
    card->addRow(m_enabled);
    card->addRow(new RowDivider);
    card->addRow(m_openRow);
    return card;
}

SettingsCard *DropShelfSettingsView::makeOpeningCard()
{
    m_openingCard
        = new SettingsCard(localized(QStringLiteral("Cách mở kệ")), QStringLiteral("hand.draw"), std::nullopt, this);
    m_shake = toggle(localized(QStringLiteral("Lắc chuột khi đang kéo file")),
                     localized(QStringLiteral(
                         "Đang kéo file thì lắc chuột qua lại vài lần -> kệ hiện ngay dưới con trỏ để thả vào")),
                     QStringLiteral("arrow.left.and.right"), int(Key::dsShakeEnabled));
    m_sensitivity = new SegmentedPicker({{localized(QStringLiteral("Thấp")), 0},
                                         {localized(QStringLiteral("Vừa")), 1},
                                         {localized(QStringLiteral("Cao")), 2}},
                                        180);
    // The segment tags 0, 1 and 2 are themselves the stored value, and refresh() selects by that
    // same number. Changing a tag would therefore change the meaning of settings already saved.
    connect(m_sensitivity, &SegmentedPicker::chosen, this, [this](int raw) {
        AppSettings::shared().setValue(Key::dsShakeSensitivity, qint64(raw));
        m_controller.applyShakeSettings();
    });
    auto *sensitivity
        = new SettingsRow(localized(QStringLiteral("Độ nhạy khi lắc")),
                          localized(QStringLiteral("Cao = chỉ cần lắc nhẹ; Thấp = phải lắc mạnh hơn (tránh mở nhầm)")),
                          QStringLiteral("dial.medium"), m_sensitivity);
    // Tray hosts on Linux deliver no drops to their icons, so there is nothing to switch: the row
    // only says why, and the stored choice stays as it was.
    m_statusDrop = new SettingsRow(
        localized(QStringLiteral("Thả file lên biểu tượng trên khay hệ thống")),
        localized(QStringLiteral(
            "Không dùng được trên Linux: khay hệ thống không nhận file thả lên biểu tượng. Hãy lắc chuột khi đang kéo file để mở kệ.")),
        QStringLiteral("menubar.arrow.down.rectangle"), nullptr);
    // The holder keeps the pill's place in the row. It stays empty here because refresh() makes
    // the pill, and its layout must exist by then to take it.
    m_pillHolder = new QWidget;
    auto *holder = new QHBoxLayout(m_pillHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    m_pillRow = new SettingsRow(localized(QStringLiteral("Trạng thái nhận cử chỉ lắc")), std::nullopt,
                                QStringLiteral("waveform.path.ecg"), m_pillHolder);
    // The casts give the braced list one element type, which the loop could not deduce from
    // pointers to different classes. Each row but the first gets a divider above it, so four rows
    // have three dividers.
    for (QWidget *row : {static_cast<QWidget *>(m_shake), static_cast<QWidget *>(sensitivity),
                         static_cast<QWidget *>(m_statusDrop), static_cast<QWidget *>(m_pillRow)}) {
        if (row != m_shake)
            m_openingCard->addRow(new RowDivider);
        m_openingCard->addRow(row);
    }
    return m_openingCard;
}

SettingsCard *DropShelfSettingsView::makeBehaviourCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Hành vi")), QStringLiteral("slider.horizontal.3"),
        localized(QStringLiteral(
            "Kệ chỉ giữ đường dẫn tới file gốc, không sao chép file -> không tốn thêm dung lượng. Ảnh, văn bản và liên kết thả vào được lưu tạm và tự dọn khi mở/thoát app.")),
        this);
    m_mode = new SegmentedPicker({{localized(QStringLiteral("Cơ bản")), 0}, {localized(QStringLiteral("Nâng cao")), 1}},
                                 180);
    // The setting is a boolean while the picker works with tags: 1 is stored as true and 0 as
    // false, and refresh() maps them back. The controller is not called here, as the choice is for
    // shelves opened later.
    connect(m_mode, &SegmentedPicker::chosen, this,
            [](int tag) { AppSettings::shared().setValue(Key::dsAdvancedMode, tag == 1); });
    auto *mode = new SettingsRow(
        localized(QStringLiteral("Chế độ kệ")),
        localized(QStringLiteral(
            "Cơ bản: các file xếp chồng, chỉ kéo vào và kéo ra dạng sao chép. Nâng cao: danh sách, chọn nhiều file, công tắc Sao chép/Di chuyển. Áp dụng cho kệ mở sau; đổi từng kệ bằng nút bên trái nút Ghim ở thanh trên của kệ.")),
        QStringLiteral("square.stack"), m_mode);
    m_move = new CopyMoveSwitch;
    // The switch emits this for a user's release and not for setMove(), so the setMove() in
    // refresh() does not write the setting again.
    connect(m_move, &CopyMoveSwitch::chosen, this,
            [](bool move) { AppSettings::shared().setValue(Key::dsMoveMode, move); });
    auto *move = new SettingsRow(
        localized(QStringLiteral("Kéo file ra khỏi kệ")),
        localized(QStringLiteral(
            "Chế độ nâng cao: gạt TRÁI = SAO CHÉP (file gốc giữ nguyên) · gạt PHẢI = DI CHUYỂN (file gốc chuyển sang nơi thả). Công tắc này cũng nằm ngay trên đầu mỗi kệ; tích chọn chỉ để chọn nhiều file. Chế độ cơ bản luôn SAO CHÉP.")),
        QStringLiteral("doc.on.doc"), m_move);
    m_removeAfterDrag = toggle(
        localized(QStringLiteral("Bỏ mục khỏi kệ sau khi kéo ra")),
        localized(QStringLiteral(
            "Tắt: mục sao chép vẫn nằm trên kệ để thả tiếp sang nơi khác (mục đã di chuyển luôn rời khỏi kệ)")),
        QStringLiteral("arrow.up.right.square"), int(Key::dsRemoveAfterDragOut));
    m_closeWhenEmpty = toggle(localized(QStringLiteral("Tự đóng kệ khi trống")),
                              localized(QStringLiteral("Kệ đã ghim (📌) sẽ không tự đóng")), QStringLiteral("xmark.bin"),
                              int(Key::dsCloseWhenEmpty));
    // Has to follow toggle(), which gives the row its subtitle. refresh() leaves this subtitle
    // alone, so replacing the pin once is enough.
    showWithDrawnPin(m_closeWhenEmpty->subtitleLabel());
    card->addRow(mode);
    // The mode row is already in the card, so here every row, the first included, is preceded by a
    // divider.
    for (QWidget *row : {static_cast<QWidget *>(move), static_cast<QWidget *>(m_removeAfterDrag),
                         static_cast<QWidget *>(m_closeWhenEmpty)}) {
        card->addRow(new RowDivider);
        card->addRow(row);
    }
    return card;
}

SettingsCard *DropShelfSettingsView::makeStepsCard()
{
    auto *card
        = new SettingsCard(localized(QStringLiteral("Cách dùng")), QStringLiteral("lightbulb"), std::nullopt, this);
    const QStringList steps = {
        localized(QStringLiteral("Bắt đầu kéo file trong trình quản lý file (hoặc ảnh/văn bản/liên kết từ app khác).")),
        localized(QStringLiteral("Lắc chuột qua lại vài lần → kệ hiện ra dưới con trỏ, thả file vào kệ.")),
        localized(QStringLiteral(
            "Chế độ cơ bản (mặc định): các file xếp chồng lên nhau – kéo cả chồng ra để SAO CHÉP, nhấp đúp để mở.")),
        localized(QStringLiteral(
            "Bấm nút ⚙︎ bên trái nút Ghim ở thanh trên của kệ để bật chế độ NÂNG CAO: kệ hiện danh sách, bấm dòng (hoặc nút tròn bên trái) để tích chọn nhiều file – Shift + bấm để chọn cả dải, Ctrl+A chọn tất cả.")),
        localized(QStringLiteral(
            "Ở chế độ nâng cao dùng công tắc gạt trên đầu kệ: gạt trái = SAO CHÉP, gạt phải = DI CHUYỂN. Rồi kéo file (hoặc các file đã chọn) ra nơi cần thả."))};
    // Steps are numbered from 1, so the order of the list is the numbering the user sees.
    for (int i = 0; i < steps.size(); ++i)
        card->addRow(new StepRow(i + 1, steps[i]));
    return card;
}

// Sets the pane from the current state alone, without looking at what changed, so any of the
// connected signals can call it and repeated calls end in the same picture.
void DropShelfSettingsView::refresh()
{
    const bool enabled = setting(Key::dsEnabled);
    const bool shake = setting(Key::dsShakeEnabled);
    m_enabled->setOn(enabled);
    m_shake->setOn(shake);
    m_removeAfterDrag->setOn(setting(Key::dsRemoveAfterDragOut));
    m_closeWhenEmpty->setOn(setting(Key::dsCloseWhenEmpty));
    // The main toggle is left out of this list: disabled along with the others, it could not be
    // used to turn the feature on again.
    for (ToggleRow *row : {m_shake, m_removeAfterDrag, m_closeWhenEmpty}) {
        row->toggle()->setEnabled(enabled);
        row->setEnabled(enabled);
    }
    // The stored number is shown even while the picker is disabled, so the user's choice stays
    // visible and returns with the feature.
    m_sensitivity->setSelected(int(AppSettings::shared().dsShakeSensitivity()));
    // Sensitivity matters only to the shake, so it needs both switches: with the feature on and
    // the shake off, the picker is greyed while the mode picker below stays usable.
    m_sensitivity->setEnabled(enabled && shake);
    m_mode->setSelected(setting(Key::dsAdvancedMode) ? 1 : 0);
    m_mode->setEnabled(enabled);
    m_move->setMove(setting(Key::dsMoveMode));
    m_move->setEnabled(enabled);
    const int open = m_controller.openCount();
    m_openRow->setSubtitle(open >= 1 ? localizedCount(QStringLiteral("%@ kệ"), open, {countText(open)})
                                     : localized(QStringLiteral("Chưa có kệ nào")));
    m_newShelf->setEnabled(enabled);
    // Depends on the open shelves and not on the main toggle, so shelves still open after the
    // feature is turned off can be closed from here.
    m_closeAll->setEnabled(open > 0);
    // The gesture needs the session's pointer; where the desktop cannot give it, the card says why.
    const DesktopAvailability input = m_controller.shakeAvailability();
    const QString reach = desktopReachNote();
    // One footer serves two notes, and the reason the shake is unavailable goes first. With the
    // shake available, a non-empty reach note is shown; with neither, nullopt leaves the card
    // without a footer.
    m_openingCard->setFooter(!input.available ? std::optional<QString>(input.reason)
                                 : reach.isEmpty() ? std::nullopt
                                                   : std::optional<QString>(reach));
    // The pill tells whether the gesture is running according to the controller, which can differ
    // from the shake toggle: the setting may be on while the desktop gives no pointer.
    const bool active = m_controller.shakeActive();
    // A pill shows one state: a new one takes the old one's place in its holder.
    delete m_pill;
    m_pill = new StatusPill(
        active, active ? localized(QStringLiteral("Đang chạy")) : localized(QStringLiteral("Đang tắt")), m_pillHolder);
    m_pillHolder->layout()->addWidget(m_pill);
}

} // namespace qb

#include "moc_DropShelfSettingsView.cpp"
