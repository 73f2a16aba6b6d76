/*
 * Builds the settings pane for following Open/Save dialogs: option toggles, status, the list of
 * file-manager windows, diagnostic tools and tips. The constructor builds the five cards once and
 * then calls refresh(), which also runs whenever the state or the permissions signal a change.
 * refresh() reads BrisknavState and Permissions, updates the toggles and texts in place and
 * rebuilds the status rows and the window list. Controls write to the state or ask the
 * permissions; the view holds no settings of its own.
 */
#include "BrisknavSettingsView.h"

#include "BrisknavState.h"
#include "Colors.h"
#include "Controls.h"
#include "FileManagerPrograms.h"
#include "Fonts.h"
#include "InfoRow.h"
#include "Loc.h"
#include "PaneViewRegistry.h"
#include "Permissions.h"
#include "SessionKind.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "ToggleRow.h"
#include "ViewText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {
namespace {

// Empties a layout and deletes its widgets at once, so a pointer kept to one of them is dead
// afterwards. takeAt(0) shifts the rest down and returns null when nothing is left. Only widgets
// added directly are deleted: for a nested layout widget() is null, and the widgets placed in it
// would stay with their parent.
void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The label is 18 pixels wide whatever the symbol, so the texts beside it start at the same place
// in each row.
QLabel *symbolLabel(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, 13, color, QFont::Normal, parent->devicePixelRatioF()));
    label->setFixedWidth(18);
    return label;
}

} // namespace

BrisknavSettingsView::BrisknavSettingsView(BrisknavState &state, Permissions &permissions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_permissions(permissions)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    // The make methods set the label, row and button members that refresh() uses without a null
    // check, so the cards must be built before it runs.
    column->addWidget(makeOptionsCard());
    column->addWidget(makeStatusCard());
    column->addWidget(makeWindowsCard());
    column->addWidget(makeToolsCard());
    column->addWidget(makeTipsCard());
    connect(&m_state, &BrisknavState::changed, this, &BrisknavSettingsView::refresh);
    connect(&m_permissions, &Permissions::automationChanged, this, &BrisknavSettingsView::refresh);
    connect(&m_permissions, &Permissions::accessibilityChanged, this, &BrisknavSettingsView::refresh);
    refresh();
}

void BrisknavSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asks the state for the windows each time the pane appears; rebuildWindows() only draws the
    // groups the state already holds.
    m_state.refreshFinderGroups();
}

SettingsCard *BrisknavSettingsView::makeOptionsCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Tuỳ chọn")), QStringLiteral("slider.horizontal.3"),
                                  std::nullopt, this);
    m_enabled = new ToggleRow(
        localized(QStringLiteral("Bật Brisknav")),
        localized(QStringLiteral(
            "Khi đang mở hộp thoại Open/Save, click vào cửa sổ trình quản lý file để chuyển tới thư mục đó")),
        QStringLiteral("cursorarrow.click.2"), m_state.enabled(), false, card);
    // The bool after the current value means disabled, so it is the negation of what refresh()
    // passes to setEnabled().
    m_hover = new ToggleRow(
        localized(QStringLiteral("Hiện khung mờ khi rê chuột lên trình quản lý file")),
        localized(QStringLiteral("Khung đen mờ phủ cửa sổ trình quản lý file kèm tên thư mục – click 1 lần là chuyển")),
        QStringLiteral("rectangle.inset.filled.and.person.filled"), m_state.hoverEnabled(), !m_state.enabled(), card);
    // This row depends on two switches: with Brisknav on and hover off it is disabled, yet still
    // shows its stored value.
    m_covered = new ToggleRow(
        localized(QStringLiteral("Nhận cả cửa sổ trình quản lý file bị che khuất")),
        localized(QStringLiteral("Phần cửa sổ nằm dưới cửa sổ khác vẫn hiện khung mờ khi rê chuột lên")),
        QStringLiteral("square.stack.3d.down.right"), m_state.coveredEnabled(),
        !m_state.enabled() || !m_state.hoverEnabled(), card);
    m_extended = new ToggleRow(
        localized(QStringLiteral("Nhận diện hộp thoại mở rộng")),
        localized(QStringLiteral("Dò thêm cấu trúc giao diện cho app không khai báo open-panel/save-panel")),
        QStringLiteral("scope"), m_state.extendedDetection(), !m_state.enabled(), card);
    connect(m_enabled, &ToggleRow::toggled, &m_state, &BrisknavState::setEnabled);
    connect(m_hover, &ToggleRow::toggled, &m_state, &BrisknavState::setHoverEnabled);
    connect(m_covered, &ToggleRow::toggled, &m_state, &BrisknavState::setCoveredEnabled);
    connect(m_extended, &ToggleRow::toggled, &m_state, &BrisknavState::setExtendedDetection);
    for (ToggleRow *row : {m_enabled, m_hover, m_covered}) {
        card->addRow(row);
        card->addRow(new RowDivider(card));
    }
    card->addRow(m_extended);
    return card;
}

SettingsCard *BrisknavSettingsView::makeStatusCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Trạng thái")), QStringLiteral("waveform.path.ecg"),
                                  std::nullopt, this);
    // These rows are thrown away and rebuilt by refresh(), so they live in a widget of their own;
    // the message line below is outside it and keeps its labels.
    m_statusRows = new QWidget(card);
    auto *rows = new QVBoxLayout(m_statusRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    card->addRow(m_statusRows);
    card->addRow(new RowDivider(card));
    auto *line = new QWidget(card);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 9, 0, 9);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(QStringLiteral("text.bubble"), Colors::secondary(), line), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_message = makeWrappingLabel(QString(), uiFont(12), Colors::secondary(), line);
    m_notice = makeWrappingLabel(QString(), uiFont(12), Colors::system(SystemColor::orange), line);
    texts->addWidget(m_message);
    texts->addWidget(m_notice);
    // Which dialogs it can follow in this session (a Wayland session's are out of reach).
    if (const QString reach = desktopReachNote(); !reach.isEmpty())
        texts->addWidget(makeWrappingLabel(reach, uiFont(12), Colors::secondary(), line));
    layout->addLayout(texts, 1);
    card->addRow(line);
    return card;
}

SettingsCard *BrisknavSettingsView::makeWindowsCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Cửa sổ & tab trình quản lý file")), QStringLiteral("macwindow.on.rectangle"),
        localized(QStringLiteral("Bấm 1 mục để chuyển hộp thoại Open/Save đang mở tới thư mục đó.")), this);
    auto *header = new QWidget(card);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 9, 0, 9);
    m_summary = makeLabel(QString(), uiFont(12), Colors::secondary(), header);
    row->addWidget(m_summary);
    row->addStretch();
    QPushButton *reload = makeSmallButton(localized(QStringLiteral("Làm mới")), header);
    reload->setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.clockwise"), 11, Colors::primary())));
    connect(reload, &QPushButton::clicked, &m_state, &BrisknavState::refreshFinderGroups);
    row->addWidget(reload);
    card->addRow(header);
    // Only this inner widget is emptied and hidden, so the summary and the reload button stay in
    // reach when there are no windows.
    m_windowList = new QWidget(card);
    m_windowLayout = new QVBoxLayout(m_windowList);
    m_windowLayout->setContentsMargins(0, 0, 0, 8);
    m_windowLayout->setSpacing(4);
    card->addRow(m_windowList);
    return card;
}

SettingsCard *BrisknavSettingsView::makeToolsCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Công cụ & chẩn đoán")), QStringLiteral("stethoscope"),
                                  std::nullopt, this);
    auto *buttons = new QWidget(card);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    QPushButton *check = makeSmallButton(localized(QStringLiteral("Kiểm tra quyền trình quản lý file")), buttons);
    QPushButton *settings = makeSmallButton(localized(QStringLiteral("Mở cài đặt Trợ năng")), buttons);
    m_diagnose = makeSmallButton(localized(QStringLiteral("Chẩn đoán trình quản lý file")), buttons);
    connect(check, &QPushButton::clicked, &m_state, &BrisknavState::checkFinderPermission);
    connect(settings, &QPushButton::clicked, this, [this] { m_permissions.request(PrivacyPane::accessibility); });
    settings->setVisible(Permissions::hasPrivacySettings(PrivacyPane::accessibility)
                         || Permissions::canRequest(PrivacyPane::accessibility));
    connect(m_diagnose, &QPushButton::clicked, &m_state, &BrisknavState::runDiagnostics);
    row->addWidget(check);
    row->addWidget(settings);
    row->addWidget(m_diagnose);
    row->addStretch();
    card->addRow(buttons);

    // The report and its buttons share one block so that refresh() can show or hide them together,
    // depending on whether the state holds diagnostics.
    m_reportBlock = new QWidget(card);
    auto *block = new QVBoxLayout(m_reportBlock);
    block->setContentsMargins(0, 0, 0, 10);
    block->addWidget(new RowDivider(m_reportBlock));
    m_report = new QPlainTextEdit(m_reportBlock);
    m_report->setReadOnly(true);
    m_report->setFont(uiFont(10, QFont::Normal, FontDesign::monospaced));
    m_report->setFixedHeight(200);
    block->addWidget(m_report);
    auto *actions = new QHBoxLayout;
    QPushButton *copy = makeSmallButton(localized(QStringLiteral("Sao chép kết quả")), m_reportBlock);
    QPushButton *hide = makeSmallButton(localized(QStringLiteral("Ẩn")), m_reportBlock);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (m_state.diagnostics().isEmpty())
            return;
        // Copied from the state, the source of the text box, so it is the whole report whatever is
        // selected in the box. The check above keeps an empty report from wiping the clipboard.
        QGuiApplication::clipboard()->setText(m_state.diagnostics());
        m_state.setLastMessage({QStringLiteral("Đã sao chép kết quả chẩn đoán.")});
    });
    // Hiding means clearing: the block's visibility follows the diagnostics in refresh(), so the
    // text is gone and has to be produced again.
    connect(hide, &QPushButton::clicked, this, [this] { m_state.setDiagnostics({}); });
    actions->addWidget(copy);
    actions->addWidget(hide);
    actions->addStretch();
    block->addLayout(actions);
    card->addRow(m_reportBlock);
    return card;
}

// Fixed texts, translated once while the card is built; refresh() does not touch them. The step
// numbers are written by hand, so a tip added or moved needs the others renumbered.
SettingsCard *BrisknavSettingsView::makeTipsCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Mẹo")), QStringLiteral("lightbulb"), std::nullopt, this);
    card->addRow(
        new StepRow(1, localized(QStringLiteral("Mở hộp thoại Open/Save ở bất kỳ app nào (Ctrl+O, Ctrl+S…).")), card));
    card->addRow(new StepRow(
        2,
        localized(QStringLiteral(
            "Rê chuột lên bất kỳ phần nào của cửa sổ trình quản lý file còn nhìn thấy → hiện khung mờ kèm tên thư mục.")),
        card));
    card->addRow(
        new StepRow(3,
                    localized(QStringLiteral(
                        "Click 1 lần: hộp thoại chuyển ngay tới thư mục đó. Rê lên tên tab khác = chọn đúng tab đó.")),
                    card));
    card->addRow(new StepRow(
        4, localized(QStringLiteral("Giữ Alt khi click để thao tác trình quản lý file như bình thường.")), card));
    card->addRow(new RowDivider(card));
    card->addRow(new SettingsRow(fileManagerSupportTitle(), fileManagerSupportText(), QStringLiteral("info.circle"),
                                 nullptr, card));
    return card;
}

void BrisknavSettingsView::refresh()
{
    m_enabled->setOn(m_state.enabled());
    m_hover->setOn(m_state.hoverEnabled());
    m_hover->setEnabled(m_state.enabled());
    m_covered->setOn(m_state.coveredEnabled());
    m_covered->setEnabled(m_state.enabled() && m_state.hoverEnabled());
    m_extended->setOn(m_state.extendedDetection());
    m_extended->setEnabled(m_state.enabled());

    auto *rows = m_statusRows->layout();
    // The old rows go first; the layout appends, so the calls below set the order from top to
    // bottom. m_clickPill points to a deleted pill from here until it is assigned anew.
    clear(rows);
    const bool trusted = m_state.axTrusted();
    rows->addWidget(new SettingsRow(
        localized(QStringLiteral("Quyền Trợ năng")), std::nullopt, QStringLiteral("accessibility"),
        new StatusPill(trusted, localized(trusted ? QStringLiteral("Đã cấp") : QStringLiteral("Chưa cấp"))),
        m_statusRows));
    rows->addWidget(new RowDivider(m_statusRows));
    // The active tap is tested first, so it reads as running whatever the switch says; not running
    // while enabled is told apart from switched off.
    const QString clicks = m_state.tapActive() ? QStringLiteral("Đang chạy")
        : m_state.enabled()                    ? QStringLiteral("Chưa chạy")
                                               : QStringLiteral("Đang tắt");
    m_clickPill = new StatusPill(m_state.tapActive(), localized(clicks));
    // Why clicks cannot be held (no gate on this desktop, the button held by another program).
    const QString problem = m_state.clickProblem();
    rows->addWidget(new SettingsRow(localized(QStringLiteral("Theo dõi click chuột")),
                                    problem.isEmpty() ? std::nullopt : std::optional<QString>(problem),
                                    QStringLiteral("computermouse"), m_clickPill, m_statusRows));
    rows->addWidget(new RowDivider(m_statusRows));
    const AutomationStatus automation = m_permissions.automation();
    rows->addWidget(new SettingsRow(
        localized(QStringLiteral("Quyền đọc trình quản lý file")), std::nullopt, QStringLiteral("applescript"),
        new StatusPill(automation == AutomationStatus::granted, displayText(automation)), m_statusRows));
    rows->addWidget(new RowDivider(m_statusRows));
    const QString app = m_state.dialogAppName();
    QLabel *dialog = makeLabel(app.isEmpty() ? localized(QStringLiteral("Không có")) : app, uiFont(12, QFont::DemiBold),
                               app.isEmpty() ? Colors::secondary() : Colors::system(SystemColor::green));
    rows->addWidget(new SettingsRow(localized(QStringLiteral("Hộp thoại đang mở")), std::nullopt,
                                    QStringLiteral("macwindow"), dialog, m_statusRows));
    m_message->setText(m_state.lastMessage());
    m_notice->setText(m_state.notice());
    m_notice->setVisible(!m_state.notice().isEmpty());

    rebuildWindows();
    m_reportBlock->setVisible(!m_state.diagnostics().isEmpty());
    // refresh() runs on each state change, and setPlainText() drops the selection and scrolls back
    // to the top, so the text is written only when it differs.
    if (m_report->toPlainText() != m_state.diagnostics())
        m_report->setPlainText(m_state.diagnostics());
}

void BrisknavSettingsView::rebuildWindows()
{
    const QList<FinderGroup> &groups = m_state.finderGroups();
    // Each group is a window and each of its entries a tab: groups of 1 and 3 entries give 2
    // windows and 4 tabs. A window without a tab bar counts as one tab.
    qsizetype tabs = 0;
    for (const FinderGroup &group : groups)
        tabs += group.size();
    m_summary->setText(groups.isEmpty() ? localized(QStringLiteral("Không có cửa sổ trình quản lý file nào"))
                                        : localizedFormat(QStringLiteral("%@ cửa sổ · %@ tab"),
                                                          {countText(groups.size()), countText(tabs)}));
    clear(m_windowLayout);
    // The buttons were just deleted by clear(), so the list must not keep them.
    m_entryButtons.clear();
    m_windowList->setVisible(!groups.isEmpty());
    if (groups.isEmpty())
        return;
    m_windowLayout->addWidget(new RowDivider(m_windowList));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Numbered from 1 by position in the list, not by any id. With groups of 1 and 3 entries
        // the untranslated captions are “CỬA SỔ 1” and “CỬA SỔ 2 · 3 TAB”; the tab count is left
        // out for a single entry.
        const QString number = QString::number(i + 1);
        const QString caption = groups[i].size() == 1
            ? localizedFormat(QStringLiteral("CỬA SỔ %@"), {number})
            : localizedFormat(QStringLiteral("CỬA SỔ %@ · %@ TAB"), {number, countText(groups[i].size())});
        QLabel *label = makeLabel(caption, uiFont(10, QFont::DemiBold), Colors::tertiary(), m_windowList);
        label->setContentsMargins(0, 6, 0, 0);
        m_windowLayout->addWidget(label);
        for (const FinderEntry &entry : groups[i])
            m_windowLayout->addWidget(entryRow(entry));
    }
}

QWidget *BrisknavSettingsView::entryRow(const FinderEntry &entry)
{
    const bool tracked = !m_state.dialogAppName().isEmpty();
    // Switching needs both an open dialog and a real folder: an entry with an empty path, such as
    // a tab not shown yet, stays listed but disabled. The result is fixed for this button; a
    // change reaches it only when the list is rebuilt.
    const bool canSwitch = tracked && !entry.path.isEmpty();
    auto *button = new QPushButton(m_windowList);
    button->setFlat(true);
    button->setEnabled(canSwitch);
    button->setToolTip(localized(tracked ? QStringLiteral("Chuyển hộp thoại tới thư mục này")
                                         : QStringLiteral("Hãy mở hộp thoại Open/Save trước")));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0,0,0,8); border-radius: 6px; text-align: left; }"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(8);
    const bool folder = !entry.path.isEmpty();
    layout->addWidget(symbolLabel(folder ? QStringLiteral("folder.fill") : QStringLiteral("questionmark.folder"),
                                  folder ? Colors::accent() : Colors::secondary(), button));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Names and paths as they are: a tab or a line feed in them shows as a blank.
    QString name = entry.name;
    // Only copies are changed; the entry handed to switchDialog() keeps its name and path as read.
    name.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    texts->addWidget(makeLabel(name, uiFont(12.5), Colors::primary(), button));
    if (folder) {
        QLabel *path = makeLabel(QString(), uiFont(10.5), Colors::secondary(), button);
        QString shown = entry.path;
        shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Cut in the middle to 420 pixels, so both the start and the end of a long path stay
        // readable.
        path->setText(QFontMetrics(path->font()).elidedText(shown, Qt::ElideMiddle, 420));
        texts->addWidget(path);
    }
    layout->addLayout(texts, 1);
    if (canSwitch)
        layout->addWidget(symbolLabel(QStringLiteral("arrow.right.circle.fill"), Colors::accent(), button));
    // A push button takes its size hint from its own text and icon, not from a layout inside it,
    // so the height is taken from the layout once everything has been added.
    button->setMinimumHeight(layout->sizeHint().height());
    // The lambda holds a copy of the entry, since the reference points into the state's groups,
    // which may be replaced while the button exists.
    connect(button, &QPushButton::clicked, this, [this, entry] { m_state.switchDialog(entry); });
    m_entryButtons << button;
    return button;
}

// Registers a factory, not a view: a view is built when the factory is called, with no parent, so
// the caller has to give it one or own it. It refers to the shared state and permissions, which
// have to outlive it.
void registerBrisknavPane()
{
    PaneViewRegistry::registerView(SettingsPane::brisknav, [] {
        return new BrisknavSettingsView(BrisknavState::shared(), Permissions::shared());
    });
}

} // namespace qb

#include "moc_BrisknavSettingsView.cpp"
