/*
 * Builds the quick-search settings pane as a column of five cards and keeps the widgets in step
 * with the model. The cards are made once, in the constructor. After that the model's changed
 * signal re-reads figures, texts and button states, while a reset of the folder list model
 * rebuilds the folder rows. Toggles and pickers write to AppSettings as soon as the user acts; the
 * index and frame buttons call the model instead. Toggle rows also follow a setting changed
 * elsewhere, whereas the pickers read theirs once, when built.
 */
#include "QuickSearchSettingsView.h"

#include "AppSettings.h"
#include "Colors.h"
#include "Controls.h"
#include "DesktopOpen.h"
#include "ElidedLabel.h"
#include "FileDialogSetup.h"
#include "FileManagerPrograms.h"
#include "IconCache.h"
#include "IndexedFolderListModel.h"
#include "IndexManager.h"
#include "KeyCap.h"
#include "Localized.h"
#include "QuickSearchSettingsModel.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "SpinnerView.h"
#include "StatusPill.h"
#include "Symbols.h"
#include "ToggleRow.h"
#include "ViewText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QToolTip>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {
namespace {

// One chooser for the whole process, not one per pane: it stays in force until replaced, so a
// chooser set for one view also answers for the next.
QuickSearchSettingsView::FolderChooser g_chooser;

// Blocks until the user is done, since exec() runs its own event loop. Cancelling gives an empty
// list, which the caller takes as nothing to do.
QStringList chooseFolders(QWidget *parent)
{
    if (g_chooser)
        return g_chooser(parent);
    QFileDialog dialog(
        parent, localized(QStringLiteral("Chọn thư mục cần quét (ổ cứng, ổ mạng, thư mục đồng bộ…)")));
    // The loop over the item views below depends on this option, because a native dialog has no
    // child views to find. Directory mode alone lets the user pick a single folder; the changed
    // selection mode is what allows several. Qt also wants this option set before the dialog's
    // other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, localized(QStringLiteral("Thêm vào index")));
    setUpFileDialog(&dialog);
    // The dialog's own views pick several folders at once.
    for (auto *view : dialog.findChildren<QAbstractItemView *>())
        if (qobject_cast<QListView *>(view) || qobject_cast<QTreeView *>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// One figure of the index: its symbol, the value and what it counts, on a faint rounded tile.
class StatTile final : public QWidget
{
public:
    // The value label starts empty. The pane keeps the pointer from value() and fills it in
    // refresh(), so a tile never asks the model for anything itself.
    StatTile(const QString &symbol, const QString &label, QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(3);
        auto *icon = new QLabel(this);
        icon->setPixmap(symbolPixmap(symbol, 11, Colors::secondary(), QFont::Normal, devicePixelRatioF()));
        column->addWidget(icon);
        m_value = makeLabel(QString(), uiFont(15, QFont::DemiBold, FontDesign::rounded), Colors::primary(), this);
        column->addWidget(m_value);
        column->addWidget(makeLabel(label, uiFont(10.5), Colors::secondary(), this));
        // Expanding, together with the equal stretch each tile gets in its row, lets the tiles
        // share the card's width.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QLabel *value() const { return m_value; }

protected:
    // Only the background is painted here. The labels are child widgets and are drawn on top of it
    // afterwards.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(shape, Colors::at(Colors::primary(), 0.035));
    }

private:
    // Owned by the tile as a child widget; holders of the pointer must not delete it or use it
    // after the tile is gone.
    QLabel *m_value;
};

// The width is fixed before any item exists, so a long item can be cut off unless fitToItems() is
// called once the items are in.
QComboBox *makePicker(int width, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setFixedWidth(width);
    return picker;
}

// At least `width`, and as wide as its longest item needs, so no choice is cut off.
void fitToItems(QComboBox *picker, int width)
{
    // With this policy the size hint follows the longest item, so the function must run after the
    // items were added. For a width of 250, a hint of 310 gives a picker 310 wide, while a hint of
    // 200 leaves it at 250.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setFixedWidth(qMax(width, picker->sizeHint().width()));
}

// Selects by the stored value, not by position. Item data is put in as qint64 throughout, the type
// searched for here.
void selectData(QComboBox *picker, qint64 value)
{
    // findData() gives -1 when no item holds the value, and setCurrentIndex(-1) then leaves the
    // picker blank. A stored value outside the offered choices thus shows as no choice instead of
    // a wrong one, and the setting itself is left alone.
    const int found = picker->findData(value);
    picker->setCurrentIndex(found);
}

// Ties a toggle row to one boolean setting in both directions. The row is the context object of
// both connections, so they end when it is destroyed. The settings are captured by reference and
// must outlive the row.
ToggleRow *boundToggle(AppSettings &settings, AppSettings::Key key, const QString &title, const QString &subtitle,
                       const QString &symbol, QWidget *parent)
{
    auto *row = new ToggleRow(title, subtitle, symbol, settings.value<bool>(key), false, parent);
    QObject::connect(row, &ToggleRow::toggled, row, [&settings, key](bool on) { settings.setValue(key, on); });
    // The signal reports which key changed, and the test keeps a row from reacting to other
    // settings. The value is read again from the settings because the signal carries only the key.
    QObject::connect(&settings, &AppSettings::changed, row, [&settings, key, row](AppSettings::Key changed) {
        if (changed == key)
            row->setOn(settings.value<bool>(key));
    });
    return row;
}

} // namespace

// Takes effect the next time folders are asked for; a dialog already open is not affected.
void QuickSearchSettingsView::setFolderChooser(FolderChooser chooser)
{
    g_chooser = std::move(chooser);
}

// All cards are made before the first refresh, because refresh() and refreshFolders() use the
// members that the card makers fill, without testing them for null.
QuickSearchSettingsView::QuickSearchSettingsView(QuickSearchSettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // The pane takes ownership: the model is deleted with it as a child object, so it must have
    // been created with new. The AppSettings object is only referenced by the model and is not
    // deleted along with it.
    m_model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(makeOpenCard());
    column->addWidget(makeWindowCard());
    column->addWidget(makeFollowCard());
    column->addWidget(makeIndexCard());
    column->addWidget(makeShortcutCard());
    connect(m_model, &QuickSearchSettingsModel::changed, this, &QuickSearchSettingsView::refresh);
    // Only a full reset of the list model rebuilds the rows. A model that announced single
    // inserts, removals or data changes would not be followed here.
    connect(m_model->folders(), &QAbstractItemModel::modelReset, this, &QuickSearchSettingsView::refreshFolders);
    // The connections report later changes only, so both functions run once by hand to show the
    // state the model already has.
    refreshFolders();
    refresh();
}

// Most rows here are switches, but the first has no setting behind it: its pill is made with a
// constant true and cannot be clicked off through this code.
QWidget *QuickSearchSettingsView::makeOpenCard()
{
    AppSettings &s = m_model->settings();
    auto *card = new SettingsCard(localized(QStringLiteral("Mở bảng tìm kiếm")), QStringLiteral("cursorarrow.rays"),
                                  std::nullopt, this);
    card->addRow(new SettingsRow(localized(QStringLiteral("Click trái biểu tượng trên khay hệ thống")),
                                 localized(QStringLiteral("Mở ngay bảng tìm kiếm, con trỏ nằm sẵn trong ô tìm")),
                                 QStringLiteral("menubar.arrow.up.rectangle"),
                                 new StatusPill(true, localized(QStringLiteral("Luôn bật")), card), card));
    card->addRow(new RowDivider(card));
    // Kept in a member because typeInFinderRow() hands it out; the other toggles are reached by
    // nobody after they are built.
    m_typeInFinder = boundToggle(
        s, AppSettings::Key::qsTypeInFinder, localized(QStringLiteral("Gõ phím trong trình quản lý file để mở bảng")),
        localized(QStringLiteral("Đang ở trình quản lý file, gõ chữ/số bất kỳ là bảng hiện ra và tìm luôn")),
        QStringLiteral("keyboard"), card);
    card->addRow(m_typeInFinder);
    card->addRow(new RowDivider(card));
    QComboBox *start = makePicker(250, card);
    // The numbers attached to the items are what is saved, not the row positions. Items can
    // therefore be reordered freely, but each text must keep its number, or an existing setting
    // would come to mean another place.
    start->addItem(localized(QStringLiteral("Thư mục của cửa sổ trình quản lý file phía trước")), qint64(0));
    start->addItem(localized(QStringLiteral("Thư mục chính (~)")), qint64(1));
    start->addItem(localized(QStringLiteral("Toàn bộ index")), qint64(2));
    fitToItems(start, 250);
    // The picker has no member or accessor, so this name is the way to find it among the pane's
    // children.
    start->setObjectName(QStringLiteral("startLocation"));
    selectData(start, qint64(s.qsStartLocation()));
    // activated() fires when the user picks an item, not when code calls setCurrentIndex().
    // Selecting the stored value just above therefore writes nothing back.
    connect(start, &QComboBox::activated, this,
            [&s, start](int row) { s.setValue(AppSettings::Key::qsStartLocation, start->itemData(row)); });
    card->addRow(
        new SettingsRow(localized(QStringLiteral("Khi mở từ khay hệ thống, bắt đầu tại")),
                        localized(QStringLiteral("Nếu không đọc được trình quản lý file sẽ dùng Thư mục chính")),
                        QStringLiteral("flag"), start, card));
    card->addRow(new RowDivider(card));
    // The 20.000 in the subtitle is written out in the text and not taken from a constant, so it
    // does not follow a change of the limit by itself.
    card->addRow(boundToggle(s, AppSettings::Key::qsIncludeSubfolders,
                             localized(QStringLiteral("Tìm cả trong thư mục con")),
                             localized(QStringLiteral("Phạm vi “Thư mục này” nạp tối đa 20.000 mục theo chiều rộng")),
                             QStringLiteral("folder.badge.gearshape"), card));
    return card;
}

// The subtitle given here is only the first one. Later texts, and whether the button can be
// pressed, come from refresh().
QWidget *QuickSearchSettingsView::makeWindowCard()
{
    auto *card = new SettingsCard(
        localized(QStringLiteral("Cửa sổ tìm kiếm")), QStringLiteral("macwindow"),
        localized(QStringLiteral(
            "Kéo chỗ trống ở thanh trên, thanh đường dẫn hoặc thanh dưới để di chuyển; kéo cạnh hoặc góc để đổi kích thước. Vị trí và kích thước được nhớ cả sau khi thoát app.")),
        this);
    // Made before the row, which takes the button as its control.
    m_resetFrame = makeSmallButton(localized(QStringLiteral("Khôi phục mặc định")), card);
    connect(m_resetFrame, &QPushButton::clicked, m_model, &QuickSearchSettingsModel::resetPanelFrame);
    m_frameRow = new SettingsRow(localized(QStringLiteral("Vị trí & kích thước")), m_model->frameSubtitle(),
                                 QStringLiteral("arrow.up.left.and.arrow.down.right"), m_resetFrame, card);
    card->addRow(m_frameRow);
    return card;
}

// The three switches are independent: each is bound to its own setting, and turning one off does
// not disable the others.
QWidget *QuickSearchSettingsView::makeFollowCard()
{
    AppSettings &s = m_model->settings();
    auto *card = new SettingsCard(
        localized(QStringLiteral("Đồng bộ với trình quản lý file")), QStringLiteral("arrow.triangle.2.circlepath"),
        localized(QStringLiteral(
            "Bảng tìm kiếm là cửa sổ độc lập, không còn dính vào cửa sổ trình quản lý file. Các tuỳ chọn dưới đây chỉ giữ cho thư mục giữa hai bên khớp nhau.")),
        this);
    card->addRow(boundToggle(
        s, AppSettings::Key::qsPanelFollowsFinder,
        localized(QStringLiteral("Bảng đi theo khi bạn chuyển thư mục trong trình quản lý file")),
        localized(QStringLiteral("Vào thư mục con trong trình quản lý file -> bảng tự hiện danh sách thư mục con")),
        QStringLiteral("arrow.down.right.and.arrow.up.left"), card));
    card->addRow(new RowDivider(card));
    card->addRow(
        boundToggle(s, AppSettings::Key::qsFinderFollowsPanel,
                    localized(QStringLiteral("Trình quản lý file đi theo khi vào/ra thư mục trong bảng")),
                    localized(QStringLiteral("Khi bảng và trình quản lý file đang cùng thư mục · cần quyền Trợ năng")),
                    QStringLiteral("arrow.up.left.and.arrow.down.right"), card));
    card->addRow(new RowDivider(card));
    card->addRow(boundToggle(
        s, AppSettings::Key::qsSyncFinderSelection,
        localized(QStringLiteral("Trình quản lý file chọn + cuộn tới file đang chọn trong bảng")),
        localized(QStringLiteral(
            "Di chuyển ↑↓ hoặc bấm 1 kết quả -> cửa sổ trình quản lý file phía trước chuyển tới thư mục chứa file, chọn và cuộn tới file đó (cả file trong thư mục con và kết quả Toàn bộ index)")),
        QStringLiteral("checkmark.rectangle.stack"), card));
    card->addRow(new RowDivider(card));
    // An information row: null stands where other rows pass their control. Both texts are fetched
    // once, when the card is built.
    card->addRow(new SettingsRow(fileManagerSupportTitle(), fileManagerSupportText(), QStringLiteral("info.circle"),
                                 nullptr, card));
    return card;
}

// Lays out the index card from top to bottom: figures, run state, folder list, actions and two
// pickers. The labels for figures and progress are created empty and the folder list without rows,
// since refresh() and refreshFolders() supply the content.
QWidget *QuickSearchSettingsView::makeIndexCard()
{
    AppSettings &s = m_model->settings();
    auto *card = new SettingsCard(
        localized(QStringLiteral("Index toàn cục")), QStringLiteral("externaldrive.fill.badge.magnifyingglass"),
        localized(QStringLiteral(
            "Chỉ lưu tên và đường dẫn (không đọc nội dung, không tải file trên mây về máy). Quét cả file ẩn.")),
        this);

    auto *stats = new QWidget(card);
    auto *statRow = new QHBoxLayout(stats);
    statRow->setContentsMargins(0, 12, 0, 12);
    statRow->setSpacing(14);
    // The order is shared with refresh(), which matches figures to tiles by position: file count,
    // root count, index size, last scan. Moving an entry in only one of the two places would put a
    // figure above the wrong label.
    const QList<std::pair<QString, QString>> tiles{
        {QStringLiteral("doc.on.doc"), localized(QStringLiteral("mục đã index"))},
        {QStringLiteral("folder"), localized(QStringLiteral("thư mục gốc"))},
        {QStringLiteral("internaldrive"), localized(QStringLiteral("dung lượng index"))},
        {QStringLiteral("clock"), localized(QStringLiteral("lần quét gần nhất"))}};
    for (const auto &[symbol, label] : tiles) {
        auto *tile = new StatTile(symbol, label, stats);
        m_statValues << tile->value();
        statRow->addWidget(tile, 1);
    }
    card->addRow(stats);

    // This line is for a run in progress, and refresh() hides it as a whole, so the spinner, the
    // text and the stop button come and go together.
    m_running = new QWidget(card);
    auto *running = new QHBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 10);
    running->setSpacing(10);
    m_spinner = new SpinnerView(m_running);
    running->addWidget(m_spinner);
    m_runningText = makeLabel(QString(), uiFont(12), Colors::secondary(), m_running);
    running->addWidget(m_runningText, 1);
    m_stop = makeSmallButton(localized(QStringLiteral("Dừng")), m_running);
    connect(m_stop, &QPushButton::clicked, m_model, &QuickSearchSettingsModel::stop);
    running->addWidget(m_stop);
    card->addRow(m_running);
    // Holds the same progress text as the running line, but is shown only while no run is going.
    // The final message of a run thus stays readable after the spinner has gone.
    m_lastProgress = makeWrappingLabel(QString(), uiFont(11), Colors::secondary(), card);
    m_lastProgress->setContentsMargins(0, 0, 0, 8);
    card->addRow(m_lastProgress);
    // Hidden while its text is empty, so the notice takes no room in the card when there is
    // nothing to report.
    m_watchNotice = makeWrappingLabel(QString(), uiFont(11), Colors::system(SystemColor::orange), card);
    m_watchNotice->setContentsMargins(0, 0, 0, 8);
    card->addRow(m_watchNotice);
    card->addRow(new RowDivider(card));

    // The folder rows get a container and layout of their own. refreshFolders() can then delete
    // and add rows without disturbing the card's other rows or their order.
    auto *list = new QWidget(card);
    m_folderList = new QVBoxLayout(list);
    m_folderList->setContentsMargins(0, 0, 0, 0);
    m_folderList->setSpacing(0);
    card->addRow(list);
    card->addRow(new RowDivider(card));

    auto *actions = new QWidget(card);
    auto *buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 10, 0, 10);
    buttons->setSpacing(8);
    m_add = makeSmallButton(localized(QStringLiteral("Thêm thư mục…")), actions);
    m_add->setIcon(QIcon(symbolPixmap(QStringLiteral("plus"), 11, Colors::primary())));
    // Adding goes through the pane because a dialog has to be shown first. Sync and rebuild need
    // no input and are connected straight to the model.
    connect(m_add, &QPushButton::clicked, this, &QuickSearchSettingsView::addFolders);
    m_sync = makeSmallButton(localized(QStringLiteral("Đồng bộ ngay")), actions);
    m_sync->setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.clockwise"), 11, Colors::primary())));
    connect(m_sync, &QPushButton::clicked, m_model, &QuickSearchSettingsModel::sync);
    m_rebuild = makeSmallButton(localized(QStringLiteral("Quét lại từ đầu")), actions);
    m_rebuild->setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.triangle.2.circlepath"), 11, Colors::primary())));
    connect(m_rebuild, &QPushButton::clicked, m_model, &QuickSearchSettingsModel::rebuild);
    buttons->addWidget(m_add);
    buttons->addWidget(m_sync);
    buttons->addWidget(m_rebuild);
    // Takes up the spare width, keeping the three buttons together at the leading edge.
    buttons->addStretch(1);
    card->addRow(actions);
    card->addRow(new RowDivider(card));

    m_rescan = makePicker(140, card);
    // The hours travel as item data and the title is for display only. Titles are translated when
    // the options are fetched, which happens once for each pane.
    for (const auto &option : QuickSearchSettingsModel::rescanOptions())
        m_rescan->addItem(option.title, qint64(option.hours));
    selectData(m_rescan, s.value<qint64>(AppSettings::Key::qsAutoRescanHours));
    // The row number means nothing to the settings; itemData() turns it back into the hours to
    // store.
    connect(m_rescan, &QComboBox::activated, this,
            [this, &s](int row) { s.setValue(AppSettings::Key::qsAutoRescanHours, m_rescan->itemData(row)); });
    card->addRow(new SettingsRow(
        localized(QStringLiteral("Tự đồng bộ định kỳ")),
        localized(QStringLiteral("Ngoài ra luôn đồng bộ khi mở app và cập nhật tức thì khi file thay đổi")),
        QStringLiteral("timer"), m_rescan, card));
    card->addRow(new RowDivider(card));

    m_maxResults = makePicker(100, card);
    // The limits appear as bare digits without group separators: 5000 would read 5000, not 5,000.
    // The number itself is kept as item data, so the text is never parsed back.
    for (int limit : QuickSearchSettingsModel::maxResultOptions())
        m_maxResults->addItem(QString::number(limit), qint64(limit));
    selectData(m_maxResults, s.value<qint64>(AppSettings::Key::qsMaxResults));
    connect(m_maxResults, &QComboBox::activated, this,
            [this, &s](int row) { s.setValue(AppSettings::Key::qsMaxResults, m_maxResults->itemData(row)); });
    card->addRow(new SettingsRow(localized(QStringLiteral("Số kết quả tối đa (Toàn bộ)")),
                                 localized(QStringLiteral("Ít hơn = hiển thị nhanh hơn và tốn ít RAM hơn")),
                                 QStringLiteral("list.number"), m_maxResults, card));
    return card;
}

// This card only describes the keys; no shortcut is bound here. Changing an entry alters the help
// text and not what the panel does.
QWidget *QuickSearchSettingsView::makeShortcutCard()
{
    auto *card = new SettingsCard(localized(QStringLiteral("Phím tắt trong bảng tìm kiếm")), QStringLiteral("command"),
                                  std::nullopt, this);
    const QList<std::pair<QStringList, QString>> rows{
        {{QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("Chọn mục trước / sau")},
        {{QStringLiteral("⏎")}, QStringLiteral("Thư mục: vào bên trong · File: mở bằng app mặc định")},
        {{QStringLiteral("→")}, QStringLiteral("Vào thư mục đang chọn (khi ô tìm trống)")},
        {{QStringLiteral("←")}, QStringLiteral("Lên thư mục cha (khi ô tìm trống) – cũng có thể dùng Ctrl+↑")},
        {{QStringLiteral("Ctrl"), QStringLiteral("⏎")}, QStringLiteral("Hiện mục trong trình quản lý file")},
        {{QStringLiteral("Tab")}, QStringLiteral("Đổi phạm vi: Thư mục này ⇄ Toàn bộ index")},
        {{QStringLiteral("esc")}, QStringLiteral("Xoá nội dung tìm, nhấn lần nữa để đóng")}};
    // The table holds the source texts and localized() is applied here, to the descriptions alone;
    // the key caps are passed on as they are.
    for (const auto &[keys, text] : rows)
        card->addRow(new ShortcutRow(keys, localized(text), card));
    return card;
}

// Returns a widget without a parent; the caller must add it to a layout, which then adopts it.
// Everything inside is parented to the row, so deleting the row frees it all. Both buttons capture
// the path by value, not a row number, and so stay right when the list shifts.
QWidget *QuickSearchSettingsView::makeFolderRow(const QString &path, const QString &name, const QString &shown,
                                                bool exists)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(10);
    auto *icon = new QLabel(row);
    icon->setFixedSize(22, 22);
    // The icon is stretched to the fixed 22 by 22 label whatever size the cache returns.
    icon->setScaledContents(true);
    icon->setPixmap(IconCache::shared().icon(path, true, false));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeLabel(name, uiFont(12.5, QFont::Medium), Colors::primary(), row));
    // Eliding in the middle keeps both ends of a long path, as in /home/…/Photos, so the folder's
    // own name stays readable.
    auto *where = new ElidedLabel(Qt::ElideMiddle, uiFont(11), Colors::secondary(), row);
    where->setText(shown);
    texts->addWidget(where);
    layout->addLayout(texts, 1);
    // A missing folder is marked but keeps both buttons, so it can still be taken off the list.
    if (!exists)
        layout->addWidget(new StatusPill(false, localized(QStringLiteral("Không tồn tại")), row));
    QPushButton *open = makeSymbolButton(QStringLiteral("arrow.up.forward.square"), 13, Colors::secondary(), row);
    open->setToolTip(localized(QStringLiteral("Mở trong trình quản lý file")));
    open->setObjectName(QStringLiteral("openFolder"));
    // A folder that did not open says why where it was asked for.
    connect(open, &QPushButton::clicked, this, [open, path] {
        // openWithDesktop() returns the reason for a failure, and an empty string means there is
        // nothing to show. The point (0, height) is the button's lower left corner, which places
        // the tip just under it.
        if (const QString failure = openWithDesktop(QUrl::fromLocalFile(path)); !failure.isEmpty())
            QToolTip::showText(open->mapToGlobal(QPoint(0, open->height())), failure, open);
    });
    layout->addWidget(open);
    QPushButton *remove
        = makeSymbolButton(QStringLiteral("minus.circle.fill"), 13, Colors::system(SystemColor::red), row);
    remove->setToolTip(localized(QStringLiteral("Bỏ khỏi index")));
    // These names, the same in each row, make the buttons findable within a row, as there is no
    // accessor for them.
    remove->setObjectName(QStringLiteral("removeFolder"));
    // Queued: removing rebuilds the rows, this button among them.
    connect(
        remove, &QPushButton::clicked, this, [this, path] { m_model->removeFolder(path); }, Qt::QueuedConnection);
    layout->addWidget(remove);
    return row;
}

// Throws all rows away and builds them again from the list model, with no attempt to match old and
// new ones.
void QuickSearchSettingsView::refreshFolders()
{
    // Deleting a widget also removes it from its layout, so the new rows start from an empty list.
    // Pointers obtained earlier through folderRows() are invalid from here on.
    qDeleteAll(m_folderRows);
    m_folderRows.clear();
    // Deleting null does nothing, so this also works when rows were shown before. The pointer must
    // be cleared afterwards, because emptyFoldersText() tests it and the next rebuild deletes it
    // again.
    delete m_emptyText;
    m_emptyText = nullptr;
    const IndexedFolderListModel *folders = m_model->folders();
    const int count = folders->rowCount();
    if (count == 0) {
        m_emptyText = makeWrappingLabel(
            localized(QStringLiteral(
                "Chưa có thư mục nào. Bấm “Thêm thư mục…” để bắt đầu (ví dụ ổ cứng, thư mục đồng bộ đám mây, ổ mạng).")),
            uiFont(12), Colors::secondary());
        m_emptyText->setContentsMargins(0, 12, 0, 12);
        m_folderList->addWidget(m_emptyText);
    }
    for (int row = 0; row < count; ++row) {
        // The values are copied into the widgets, so a row shows the state at the time of the
        // rebuild. A folder that disappears later is marked only after another reset.
        const QModelIndex at = folders->index(row);
        QWidget *line = makeFolderRow(at.data(IndexedFolderListModel::pathRole).toString(),
                                      at.data(IndexedFolderListModel::nameRole).toString(),
                                      at.data(IndexedFolderListModel::displayPathRole).toString(),
                                      at.data(IndexedFolderListModel::existsRole).toBool());
        m_folderList->addWidget(line);
        m_folderRows << line;
        // A divider follows each row except the last. Three folders give row, divider, row,
        // divider, row: five entries in m_folderRows. Dividers are listed too so that the next
        // rebuild deletes them, which means folderRows() counts more than folders.
        if (row + 1 < count) {
            auto *divider = new RowDivider;
            m_folderList->addWidget(divider);
            m_folderRows << divider;
        }
    }
}

// Re-reads everything it shows and keeps no state, so it can run any number of times. Folder rows
// and pickers are left alone.
void QuickSearchSettingsView::refresh()
{
    const IndexManager &index = m_model->index();
    // Same order as the tiles in makeIndexCard().
    const QStringList values{m_model->fileCountText(), m_model->rootCountText(), m_model->dbSizeText(),
                             m_model->lastScanText()};
    // value(i) yields an empty string past the end of the list, so a tile without a figure stays
    // blank where an index operator would go out of bounds.
    for (int i = 0; i < m_statValues.size(); ++i)
        m_statValues[i]->setText(values.value(i));
    m_running->setVisible(index.isIndexing());
    // Both labels get the same text and at most one is visible: the running line during a run, the
    // plain one afterwards if there is any text.
    m_runningText->setText(index.progressText());
    m_lastProgress->setText(index.progressText());
    m_lastProgress->setVisible(!index.isIndexing() && !index.progressText().isEmpty());
    m_watchNotice->setText(m_model->watchLimitNotice());
    // Reads the text back from the label, so it has to follow setText().
    m_watchNotice->setVisible(!m_watchNotice->text().isEmpty());
    // The add button is not switched here and stays usable during a run.
    m_sync->setEnabled(m_model->canSync());
    m_rebuild->setEnabled(m_model->canSync());
    m_frameRow->setSubtitle(m_model->frameSubtitle());
    m_resetFrame->setEnabled(m_model->canResetFrame());
}

// Updates no rows itself: they appear when the list model resets in answer to the model's change.
void QuickSearchSettingsView::addFolders()
{
    const QStringList chosen = chooseFolders(this);
    if (!chosen.isEmpty())
        m_model->addFolders(chosen);
}

// Returns the texts as displayed, in tile order, not fresh figures from the model.
QStringList QuickSearchSettingsView::statValues() const
{
    QStringList out;
    for (const QLabel *label : m_statValues)
        out << label->text();
    return out;
}

QString QuickSearchSettingsView::frameSubtitle() const
{
    return m_frameRow->subtitleLabel()->text();
}

// isVisibleTo() asks whether the label would show if the pane did, so the answer is right even
// while the pane is not on screen. isVisible() would be false then. During a run the result is
// empty, because the text is on the running line.
QString QuickSearchSettingsView::progressText() const
{
    return m_lastProgress->isVisibleTo(this) ? m_lastProgress->text() : QString();
}

// The label exists only while the list has no folders, hence the null test.
QString QuickSearchSettingsView::emptyFoldersText() const
{
    return m_emptyText ? m_emptyText->text() : QString();
}

// Uses isVisibleTo() for the same reason as progressText().
QString QuickSearchSettingsView::watchNotice() const
{
    return m_watchNotice->isVisibleTo(this) ? m_watchNotice->text() : QString();
}

} // namespace qb

#include "moc_QuickSearchSettingsView.cpp"
