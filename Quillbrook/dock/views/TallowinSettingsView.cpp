/*
 * Builds the settings page of the window previews and the Alt+Tab switcher, and writes each change
 * straight to AppSettings. Apart from the delay text and the controls' own state, nothing is
 * updated in place: rebuild() makes the whole body again from the settings, the permissions and
 * the controller. It runs at construction, when a permission or a running state changes, and after
 * the preview toggle. A control reports to store(), which saves the value and has the controller
 * apply it. The member pointers to controls refer to the current body only and are renewed by each
 * rebuild.
 */
#include "TallowinSettingsView.h"

#include "AppSettings.h"
#include "Colors.h"
#include "Fonts.h"
#include "KeyCap.h"
#include "Localized.h"
#include "Permissions.h"
#include "SessionKind.h"
#include "SettingsCard.h"
#include "StatusPill.h"
#include "TallowinController.h"
#include "ToggleRow.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>

namespace qb {
namespace {

// The slider moves in steps of 0.05 s from 0.05 to 0.8.
constexpr double kDelayStep = 0.05;
// A QSlider holds whole numbers, so it counts steps: 1 x 0.05 = 0.05 s up to 16 x 0.05 = 0.8 s.
constexpr int kDelayMinStep = 1;
constexpr int kDelayMaxStep = 16;

QLabel *textLabel(const QString &text, int pixelSize, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    if (secondary)
        label->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    return label;
}

} // namespace

TallowinSettingsView::TallowinSettingsView(AppSettings &settings, TallowinController &controller,
                                           Permissions &permissions, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_controller(controller)
    , m_permissions(permissions)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Both signals have the same signature, so one loop connects them; granting a permission thus
    // removes its warning without a reload of the page.
    for (auto signal : {&Permissions::accessibilityChanged, &Permissions::screenRecordingChanged})
        connect(&m_permissions, signal, this, &TallowinSettingsView::rebuild);
    connect(&m_controller, &TallowinController::isRunningChanged, this, &TallowinSettingsView::rebuild);
    connect(&m_controller, &TallowinController::isSwitcherRunningChanged, this, &TallowinSettingsView::rebuild);
    rebuild();
}

// The translated text carries %.2f as a plain marker that is replaced, not as a format handed to
// printf, so a translation may put the number anywhere. 0.45 gives "0.45 giây" when the text is
// untranslated.
QString TallowinSettingsView::delayText(double seconds)
{
    return localized(QStringLiteral("%.2f giây")).replace(QStringLiteral("%.2f"), QString::number(seconds, 'f', 2));
}

// Saves first and applies second, so that the controller finds the new value in the settings. The
// key comes as an int and is cast back to AppSettings::Key, so callers must pass a value of that
// enum.
void TallowinSettingsView::store(int key, const QVariant &value)
{
    m_settings.setValue(AppSettings::Key(key), value);
    m_controller.applySettings();
}

void TallowinSettingsView::rebuild()
{
    // A rebuild can start inside a signal of a control in the old body, as with the preview
    // toggle. Deleting the body at once would destroy the sender while it is still emitting, so
    // that waits for the event loop.
    if (m_body)
        m_body->deleteLater();
    // These lists point to buttons of the old body and must be emptied before the new cards fill
    // them.
    m_warningButtons.clear();
    m_sizeButtons.clear();
    m_usage.clear();
    // Has to be replaced before the cards are made, because they take m_body as their parent.
    m_body = new QWidget(this);
    auto *stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(22);
    // The warning card is not made on each rebuild, so its pointers must not keep those of the old
    // body.
    m_warning = nullptr;
    m_warningMessage = nullptr;
    if (!m_permissions.accessibility() || !m_permissions.screenRecording())
        stack->addWidget(m_warning = makeWarningCard());
    stack->addWidget(makePreviewCard());
    stack->addWidget(makeSwitcherCard());
    stack->addWidget(makeUsageCard());
    stack->addStretch();
    m_column->addWidget(m_body);
}

// Makes the card that names the missing permissions and offers a button for each. rebuild() calls
// it only when at least one is missing, so the message is not empty.
SettingsCard *TallowinSettingsView::makeWarningCard()
{
    auto *card = new SettingsCard(std::nullopt, std::nullopt, std::nullopt, m_body);
    auto *content = new QWidget(card);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *symbol = textLabel(QStringLiteral("⚠"), 16, false, content);
    symbol->setStyleSheet(QStringLiteral("color: orange;"));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = textLabel(localized(QStringLiteral("Tallowin cần thêm quyền")), 13, false, content);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    texts->addWidget(title);
    // The panel's buttons and Alt+Tab come from the display server, so neither permission stops the
    // previews: each missing one only takes away what it alone gives.
    const bool accessibility = m_permissions.accessibility();
    QStringList missing;
    if (!accessibility)
        missing << localized(
            QStringLiteral("Thiếu quyền Trợ năng – các tab của trình quản lý file không hiện thành thẻ riêng."));
    if (!m_permissions.screenRecording())
        missing << localized(
            QStringLiteral("Thiếu quyền Ghi màn hình – vẫn hoạt động nhưng chỉ hiện icon thay cho ảnh cửa sổ."));
    // One line for each missing permission, in a single label.
    m_warningMessage = textLabel(missing.join(QLatin1Char('\n')), 12, true, content);
    texts->addWidget(m_warningMessage);
    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &text, PrivacyPane pane) {
        // With neither a settings page nor a request, a button would do nothing, so the message
        // stands alone.
        if (!Permissions::hasPrivacySettings(pane) && !Permissions::canRequest(pane))
            return; // nothing this desktop can open or ask for
        auto *button = new QPushButton(text, content);
        // Asking directly comes first; the settings page is opened only where no request can be
        // made. pane is captured by value, because the click comes long after addButton() has
        // returned.
        connect(button, &QPushButton::clicked, this, [this, pane] {
            if (Permissions::canRequest(pane))
                m_permissions.request(pane);
            else
                Permissions::openPrivacySettings(pane);
        });
        buttons->addWidget(button);
        m_warningButtons << button;
    };
    if (!accessibility)
        addButton(localized(QStringLiteral("Cấp quyền Trợ năng")), PrivacyPane::accessibility);
    if (!m_permissions.screenRecording())
        addButton(localized(QStringLiteral("Cấp quyền Ghi màn hình")), PrivacyPane::screenRecording);
    buttons->addStretch();
    texts->addLayout(buttons);
    row->addLayout(texts, 1);
    card->addRow(content);
    return card;
}

// Makes the card for the hover previews: the two toggles, the delay, the picture size and the
// status. The controls show what the settings hold, while the status shows what the controller
// really runs, so the two can differ.
SettingsCard *TallowinSettingsView::makePreviewCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Xem trước khi rê chuột lên Dock")),
                                  QStringLiteral("dock.rectangle"), std::nullopt, m_body);
    const bool previewOn = m_settings.value<bool>(AppSettings::Key::tlPreviewEnabled);
    m_previewToggle = new ToggleRow(
        localized(QStringLiteral("Bật xem trước cửa sổ")),
        localized(QStringLiteral(
            "Rê chuột lên icon app trên Dock để thấy mọi cửa sổ (kể cả đã thu nhỏ, tách riêng từng tab trình quản lý file)")),
        QStringLiteral("rectangle.on.rectangle.angled"), previewOn, false, card);
    // Storing has to come first, since rebuild() reads the toggle's new state back from the
    // settings.
    connect(m_previewToggle, &ToggleRow::toggled, this, [this](bool on) {
        store(int(AppSettings::Key::tlPreviewEnabled), on);
        rebuild(); // the peek row follows
    });
    card->addRow(m_previewToggle);
    card->addRow(new RowDivider(card));
    // Takes the opposite of the preview setting as it was read above, which is why a change of
    // that setting needs a rebuild.
    m_peekToggle = new ToggleRow(
        localized(QStringLiteral("Peek: rê lên ảnh để xem cửa sổ thật")),
        localized(QStringLiteral("Đưa tạm cửa sổ đó lên trước; rời chuột mà không chọn sẽ trả lại như cũ")),
        QStringLiteral("eye"), m_settings.value<bool>(AppSettings::Key::tlPeekEnabled), !previewOn, card);
    connect(m_peekToggle, &ToggleRow::toggled, this,
            [this](bool on) { store(int(AppSettings::Key::tlPeekEnabled), on); });
    card->addRow(m_peekToggle);
    card->addRow(new RowDivider(card));
    card->addRow(
        new SettingsRow(localized(QStringLiteral("Độ trễ trước khi hiện")),
                        localized(QStringLiteral("Thấp = nhanh nhạy, cao = tránh hiện nhầm khi lướt chuột qua Dock")),
                        QStringLiteral("timer"), makeDelayControl(), card));
    card->addRow(new RowDivider(card));
    card->addRow(new SettingsRow(localized(QStringLiteral("Kích thước ảnh xem trước")),
                                 localized(QStringLiteral("Ảnh nhỏ hơn dùng ít RAM hơn")), QStringLiteral("photo"),
                                 makeSizePicker(), card));
    card->addRow(new RowDivider(card));
    const bool running = m_controller.isRunning();
    m_status = new StatusPill(running, localized(running ? QStringLiteral("Đang chạy") : QStringLiteral("Đang tắt")));
    auto *statusRow = new SettingsRow(localized(QStringLiteral("Trạng thái")), std::nullopt,
                                      QStringLiteral("waveform.path.ecg"), m_status, card);
    // Why the previews cannot run in this session, when the desktop says so.
    const QString reason = m_controller.unavailableReason();
    // The reason is shown only while the previews are not running; in the other cases the row gets
    // the general note on the desktop, if there is one.
    if (!running && !reason.isEmpty())
        statusRow->setSubtitle(reason);
    else if (const QString reach = desktopReachNote(); !reach.isEmpty())
        statusRow->setSubtitle(reach);
    // Fetched after the subtitle is settled, because the row was created without one.
    m_unavailable = statusRow->subtitleLabel();
    card->addRow(statusRow);
    return card;
}

// Makes the slider and the text beside it. The text starts with the stored delay itself and the
// slider with the nearest step: 0.47 s reads as 0.47 while the slider stands at step 9, and the
// setting stays as it is until the slider moves.
QWidget *TallowinSettingsView::makeDelayControl()
{
    auto *control = new QWidget;
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const double delay = m_settings.value<double>(AppSettings::Key::tlHoverDelay);
    m_delaySlider = new QSlider(Qt::Horizontal, control);
    // The range comes before the value, since a slider clamps its value to the range it has at
    // that moment.
    m_delaySlider->setRange(kDelayMinStep, kDelayMaxStep);
    m_delaySlider->setFixedWidth(160);
    // Rounds because the division is not exact: 0.15 / 0.05 comes out just under 3, and a bare
    // cast would give step 2.
    m_delaySlider->setValue(int(std::lround(delay / kDelayStep)));
    m_delayText = textLabel(delayText(delay), 11, true, control);
    m_delayText->setWordWrap(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Digits of equal width in a label of fixed width keep the row still while the number changes.
    mono.setPixelSize(11);
    m_delayText->setFont(mono);
    m_delayText->setFixedWidth(70);
    m_delayText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Connected after setValue(), so that building the page does not write the setting. During a
    // drag it runs for each step, and each one is stored and applied at once.
    connect(m_delaySlider, &QSlider::valueChanged, this, [this](int step) {
        const double seconds = step * kDelayStep;
        m_delayText->setText(delayText(seconds));
        store(int(AppSettings::Key::tlHoverDelay), seconds);
    });
    row->addWidget(m_delaySlider);
    row->addWidget(m_delayText);
    return control;
}

// Makes three push buttons that look like one segmented control, with the stored size checked.
QWidget *TallowinSettingsView::makeSizePicker()
{
    auto *picker = new QWidget;
    picker->setFixedWidth(180);
    auto *row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one segment releases the others.
    auto *group = new QButtonGroup(picker);
    // The raw value as stored: one outside the choices selects no segment.
    const qint64 stored = m_settings.value<qint64>(AppSettings::Key::tlThumbSize);
    const QList<std::pair<TLThumbSize, QString>> choices{{TLThumbSize::small, QStringLiteral("Nhỏ")},
                                                         {TLThumbSize::medium, QStringLiteral("Vừa")},
                                                         {TLThumbSize::large, QStringLiteral("Lớn")}};
    const QColor accent = Colors::accent();
    for (const auto &[size, label] : choices) {
        auto *button = new QPushButton(localized(label), picker);
        button->setCheckable(true);
        button->setChecked(stored == qint64(size));
        button->setFont(uiFont(12));
        // Only the outer corners of the row are rounded: the left ones on the small segment, the
        // right ones on the large, none on the medium.
        const QString corners = size == TLThumbSize::small
            ? QStringLiteral("border-top-left-radius: 6px; border-bottom-left-radius: 6px;")
            : size == TLThumbSize::large
            ? QStringLiteral("border-top-right-radius: 6px; border-bottom-right-radius: 6px;")
            : QString();
        // The two-argument arg() fills both places in one pass, and %2 is replaced wherever it
        // occurs.
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: white; color: rgba(0,0,0,217); border: 1px solid rgba(0,0,0,40);"
                " padding: 3px 8px; %1 } QPushButton:checked { background: %2; color: white; border-color: %2; }")
                .arg(corners, accent.name()));
        group->addButton(button);
        row->addWidget(button);
        m_sizeButtons << button;
        // clicked comes only from the user, unlike toggled, which would also fire for the segment
        // that loses its check and so store the wrong size.
        connect(button, &QPushButton::clicked, this,
                [this, size] { store(int(AppSettings::Key::tlThumbSize), QVariant(qint64(size))); });
    }
    return picker;
}

// Makes the card for Alt+Tab with its toggle and status, built like the preview card.
SettingsCard *TallowinSettingsView::makeSwitcherCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Chuyển cửa sổ Alt+Tab")), QStringLiteral("square.grid.3x2"),
                                  std::nullopt, m_body);
    // The switcher needs the window list and the keyboard, not the accessibility bus: it stays
    // switchable whatever that permission says.
    m_switcherToggle = new ToggleRow(
        localized(QStringLiteral("Bật bộ chuyển cửa sổ Alt+Tab")),
        localized(QStringLiteral("Chuyển qua lại giữa từng cửa sổ, không chỉ giữa các ứng dụng")),
        QStringLiteral("rectangle.3.group"), m_settings.value<bool>(AppSettings::Key::tlSwitcherEnabled), false, card);
    // No rebuild here, as no other row depends on the setting itself. The status and the usage
    // card follow the controller, whose isSwitcherRunningChanged signal brings the rebuild.
    connect(m_switcherToggle, &ToggleRow::toggled, this,
            [this](bool on) { store(int(AppSettings::Key::tlSwitcherEnabled), on); });
    card->addRow(m_switcherToggle);
    card->addRow(new RowDivider(card));
    const bool running = m_controller.isSwitcherRunning();
    m_switcherStatus
        = new StatusPill(running, localized(running ? QStringLiteral("Đang chạy") : QStringLiteral("Đang tắt")));
    auto *statusRow = new SettingsRow(localized(QStringLiteral("Trạng thái")), std::nullopt,
                                      QStringLiteral("waveform.path.ecg"), m_switcherStatus, card);
    // Why Alt+Tab could not be taken (usually: the window manager holds it).
    const QString reason = m_controller.switcherUnavailableReason();
    // While the switcher runs, a reason is not shown even if the controller still returns one.
    if (!running && !reason.isEmpty())
        statusRow->setSubtitle(reason);
    else if (const QString reach = desktopReachNote(); !reach.isEmpty())
        statusRow->setSubtitle(reach);
    m_switcherUnavailable = statusRow->subtitleLabel();
    card->addRow(statusRow);
    return card;
}

// Lists the shortcuts that hold at this moment. What is said about Alt+Tab depends on whether the
// switcher runs, could not take the keys, or is simply off, so the text is right only because a
// change of the running state rebuilds the page.
SettingsCard *TallowinSettingsView::makeUsageCard()
{
    auto *card
        = new SettingsCard(localized(QStringLiteral("Cách dùng")), QStringLiteral("command"), std::nullopt, m_body);
    const QString alt = QStringLiteral("Alt");
    const QString tab = QStringLiteral("Tab");
    // Running is checked first, so a reason counts only when the switcher is not running.
    if (m_controller.isSwitcherRunning()) {
        m_usage = {
            {{alt, tab}, localized(QStringLiteral("Nhấn nhả nhanh: về cửa sổ dùng gần nhất"))},
            {{alt, tab, tab}, localized(QStringLiteral("Giữ Alt và gõ Tab: hiện lưới mọi cửa sổ, thả Alt để chọn"))},
            {{QStringLiteral("Shift"), alt, tab}, localized(QStringLiteral("Lùi lại cửa sổ trước"))},
            {{QStringLiteral("Esc")}, localized(QStringLiteral("Huỷ khi đang hiện lưới"))},
        };
    } else if (!m_controller.switcherUnavailableReason().isEmpty()) {
        // Alt+Tab still switches windows, the window manager's way.
        m_usage = {{{alt, tab}, localized(QStringLiteral("Trình quản lý cửa sổ giữ phím này cho bộ chuyển của nó"))}};
    } else {
        m_usage
            = {{{alt, tab}, localized(QStringLiteral("Bộ chuyển của trình quản lý cửa sổ (bộ chuyển này đang tắt)"))}};
    }
    // Added after the three cases, because clicking a preview does not depend on the switcher.
    m_usage.append(
        {{QStringLiteral("Click")}, localized(QStringLiteral("Trên ảnh xem trước của Dock: chuyển tới cửa sổ đó"))});
    // The rows are made from m_usage itself, so the list and the card cannot differ.
    for (const auto &[keys, text] : std::as_const(m_usage))
        card->addRow(new ShortcutRow(keys, text, card));
    return card;
}

} // namespace qb

#include "moc_TallowinSettingsView.cpp"
