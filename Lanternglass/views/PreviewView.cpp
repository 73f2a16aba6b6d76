/*
 * Shows the contents of an archive or folder: a header, then one of four bodies chosen once from
 * the result, with the file panel and a "preparing" box laid over them. The tree model holds the
 * result and the folds, the row filter decides which of its rows the list shows, and the selection
 * is kept here as an item id. Folds and filter changes go through changeRows so that they do not
 * disturb that id. A preview request goes to the entry controller, whose `changed` signal leads
 * back to refreshEntryPreview, which shows or hides the overlays. Since only the list body has a
 * list, filter field and footer, the shared methods test for those before using them.
 */
#include "PreviewView.h"

#include "ByteCountText.h"
#include "Colors.h"
#include "EntryPreviewPanel.h"
#include "Fonts.h"
#include "Loc.h"
#include "PreviewLabels.h"
#include "PreviewRowDelegate.h"
#include "PreviewRowFilter.h"
#include "PreviewTreeModel.h"
#include "Shapes.h"
#include "Symbols.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {
using namespace previewlabels;
namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26);"));
    return line;
}

QPushButton *symbolButton(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(QIcon(symbolPixmap(symbol, 12, Colors::primary())));
    button->setFont(uiFont(11.5));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The 44 × 44 badge left of the title, in the state's colour.
class HeaderBadge final : public QWidget
{
public:
    HeaderBadge(const QColor &color, const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
        , m_symbol(symbol)
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRect(rect(), 11),
                         linearGradient(rect(), Colors::at(m_color, 0.75), m_color, GradientDirection::topToBottom));
        drawSymbol(painter, rect(), m_symbol, 21, Qt::white, QFont::DemiBold);
    }

private:
    QColor m_color;
    QString m_symbol;
};

// One count of the header: symbol and text on a faint capsule.
class CountChip final : public QLabel
{
public:
    CountChip(const QString &symbol, const QString &text, const QColor &color, QWidget *parent)
        : QLabel(text, parent)
        , m_symbol(symbol)
        , m_color(color)
    {
        setFont(uiFont(11));
        // Room for 7 pixels at each end, the 12 pixel symbol and a gap of 4: a text 60 wide makes
        // a chip of 90. The size is fixed here, so a text set later would not widen the chip.
        const int width = fontMetrics().horizontalAdvance(text) + 14 + 12 + 4;
        setFixedSize(width, fontMetrics().height() + 4);
    }

protected:
    // Replaces QLabel's own drawing, so the text has to be drawn here as well. It starts at 23,
    // after margin, symbol and gap; in a chip of 90 that leaves 67 pixels, 60 for the text and 7
    // as right margin.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(rect()), Colors::at(Colors::primary(), 0.06));
        drawSymbol(painter, QRectF(7, 0, 12, height()), m_symbol, 9.5, m_color, QFont::DemiBold);
        painter.setPen(m_color);
        painter.setFont(font());
        painter.drawText(QRect(7 + 12 + 4, 0, width() - 23, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace

PreviewView::PreviewView(const PreviewResult &result, EntryPreviewController::Extractor extractor, QWidget *parent)
    : QWidget(parent)
    , m_tree(new PreviewTreeModel(this))
    , m_rows(new PreviewRowFilter(m_tree, this))
    , m_entry(new EntryPreviewController(std::move(extractor), this))
    , m_content(previewContent(result))
{
    // Has to come before the make... calls: they read the result back through result(), which asks
    // the tree.
    m_tree->setResult(result);
    setMinimumSize(kMinimumSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(divider(this));
    // The stretch of 1 gives the body all the spare height, so the header keeps its own.
    switch (m_content) {
    case PreviewContent::password: column->addWidget(makePasswordView(), 1); break;
    case PreviewContent::unreadable: column->addWidget(makeUnreadableView(), 1); break;
    case PreviewContent::list: column->addWidget(makeListState(), 1); break;
    case PreviewContent::empty: column->addWidget(makeEmptyView(), 1); break;
    }
    // The panel and the preparing box are in no layout, so they can cover the header and body;
    // placeOverlays gives them their geometry.
    m_panel = new EntryPreviewPanel(this);
    m_panel->hide();
    connect(m_panel, &EntryPreviewPanel::closeRequested, m_entry, &EntryPreviewController::closePreview);
    m_preparing = makePreparingOverlay();
    m_preparing->hide();
    // Connected once both overlays exist, because refreshEntryPreview uses them without a test.
    connect(m_entry, &EntryPreviewController::changed, this, &PreviewView::refreshEntryPreview);
    refreshControls();
}

const PreviewResult &PreviewView::result() const
{
    return m_tree->result();
}

QWidget *PreviewView::makeHeader()
{
    // `this->` is needed: the local variable of the same name already hides the method here.
    const PreviewResult &result = this->result();
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    const bool password = result.isPasswordProtected;
    // Password protection is tested first, so a locked archive gets the orange lock and not the
    // purple archive badge. The symbol below follows the same order.
    const QColor color = password ? Colors::system(SystemColor::orange)
        : result.isArchive        ? Colors::system(SystemColor::purple)
                                  : Colors::system(SystemColor::blue);
    const QString symbol = password ? QStringLiteral("lock.fill")
        : result.isArchive          ? QStringLiteral("doc.zipper")
                                    : QStringLiteral("folder.fill");
    row->addWidget(new HeaderBadge(color, symbol, header));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    QLabel *title = textLabel(result.title, uiFont(15, QFont::DemiBold), Colors::primary(), header);
    title->setObjectName(QStringLiteral("previewTitle"));
    // Cut only after the label exists, since its font decides what fits into 460 pixels. The
    // tooltip keeps the full title.
    title->setText(title->fontMetrics().elidedText(result.title, Qt::ElideMiddle, 460));
    title->setToolTip(result.title);
    texts->addWidget(title);
    // With a password or an error there are no chips at all, and m_chips stays empty.
    if (!password && !result.errorMessage) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        QString size = byteCountText(result.totalBytes);
        if (result.isArchive)
            size += localized(QStringLiteral(" khi giải nén"));
        m_chips << new CountChip(
            QStringLiteral("doc"),
            localizedCount(QStringLiteral("%@ tệp"), result.fileCount, {countText(result.fileCount)}),
            Colors::secondary(), header)
                << new CountChip(QStringLiteral("folder"),
                                 localizedCount(QStringLiteral("%@ thư mục"), result.folderCount,
                                                {countText(result.folderCount)}),
                                 Colors::secondary(), header)
                << new CountChip(QStringLiteral("internaldrive"), size, Colors::secondary(), header);
        // One warning at most: a result that is both damaged and truncated is called damaged.
        if (result.damaged || result.truncated)
            m_chips << new CountChip(QStringLiteral("exclamationmark.triangle"),
                                     result.damaged ? localized(QStringLiteral("file nén bị hỏng"))
                                                    : localized(QStringLiteral("đã rút gọn")),
                                     Colors::system(SystemColor::orange), header);
        for (QLabel *chip : m_chips)
            chips->addWidget(chip);
        chips->addStretch();
        texts->addLayout(chips);
    }
    row->addLayout(texts, 1);
    // A password-protected result gets no button, which is why refreshControls tests the pointer.
    if (!password) {
        m_previewButton = new QPushButton(localized(QStringLiteral("Xem trước")), header);
        m_previewButton->setIcon(QIcon(symbolPixmap(QStringLiteral("eye"), 12, Colors::primary())));
        m_previewButton->setFont(uiFont(12, QFont::Medium));
        m_previewButton->setToolTip(localized(QStringLiteral("Xem trước tệp đang chọn (hoặc double-click)")));
        connect(m_previewButton, &QPushButton::clicked, this, [this] {
            // selectedItem may return null, so canPreview has to refuse null before the item is
            // read.
            if (const PreviewItem *item = selectedItem(); canPreview(item))
                startPreview(*item);
        });
        row->addWidget(m_previewButton, 0, Qt::AlignVCenter);
    }
    return header;
}

QWidget *PreviewView::makeListState()
{
    auto *state = new QWidget(this);
    auto *column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeFilterBar());
    column->addWidget(divider(state));
    column->addWidget(makeColumnHeader());
    column->addWidget(divider(state));

    m_list = new QListView(state);
    m_list->setObjectName(QStringLiteral("previewList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // This holds because PreviewRowDelegate::sizeHint looks at the filter mode and not at the row:
    // at any time the rows are all 26 or all 36 pixels high.
    m_list->setUniformItemSizes(true); // one height for every row: 8,000 rows lay out at once
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // setModel gives the list a new selection model, so the connection to selectionModel() below
    // must come after it.
    m_list->setModel(m_rows);
    m_delegate = new PreviewRowDelegate(m_rows, m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; padding: 2px 0; }"));
    connect(m_delegate, &PreviewRowDelegate::chevronClicked, this, [this](const QModelIndex &index) {
        // The row is turned into a source row before the change, because the filtered index may no
        // longer be valid once rows are hidden or shown.
        const int row = m_rows->mapToSource(index).row();
        changeRows([this, row] { m_tree->toggleCollapsed(row); });
    });
    connect(m_delegate, &PreviewRowDelegate::eyeClicked, this,
            [this](const QModelIndex &index) { startPreview(m_tree->item(m_rows->mapToSource(index).row())); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // While changeRows runs, the current row moves because rows vanish or return, not because
        // the user chose another, so m_selectedID must not follow it.
        if (current.isValid() && !m_changingRows) {
            m_selectedID = m_tree->item(m_rows->mapToSource(current).row()).id;
            refreshControls();
        }
    });
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { handleRowDoubleClick(m_rows->mapToSource(index).row()); });
    // A reset empties the list's selection, so it is set again from m_selectedID.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] {
        restoreSelection();
        refreshFooter();
    });
    // Once per change of the shown rows, not once per range of rows the proxy hides or shows:
    // a filter matching every other row moves thousands of ranges.
    connect(m_tree, &PreviewTreeModel::collapsedChanged, this, &PreviewView::refreshFooter);
    connect(m_rows, &PreviewRowFilter::filterTextChanged, this, &PreviewView::refreshFooter);
    column->addWidget(m_list, 1);
    column->addWidget(divider(state));
    // Made last, though the connections above already lead to refreshFooter; until the footer's
    // labels exist that method returns at once.
    column->addWidget(makeFooter());
    return state;
}

QWidget *PreviewView::makeFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    auto *field = new QWidget(bar);
    field->setObjectName(QStringLiteral("filterGroup"));
    field->setMaximumWidth(260);
    field->setStyleSheet(QStringLiteral("#filterGroup { background: rgba(0,0,0,15); border-radius: 6px; }"));
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 4, 8, 4);
    fieldRow->setSpacing(5);
    fieldRow->addWidget(
        symbolLabel(QStringLiteral("line.3.horizontal.decrease.circle"), 12, Colors::secondary(), field));
    m_filter = new QLineEdit(field);
    m_filter->setFrame(false);
    m_filter->setFont(uiFont(12));
    m_filter->setPlaceholderText(localized(QStringLiteral("Lọc theo tên…")));
    m_filter->setStyleSheet(QStringLiteral("background: transparent;"));
    fieldRow->addWidget(m_filter, 1);
    m_clear = new QPushButton(field);
    m_clear->setFlat(true);
    m_clear->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark.circle.fill"), 12, Colors::tertiary())));
    m_clear->setFixedSize(18, 18);
    m_clear->setCursor(Qt::PointingHandCursor);
    fieldRow->addWidget(m_clear);
    row->addWidget(field, 1);
    row->addStretch();
    m_expand = symbolButton(localized(QStringLiteral("Mở rộng tất cả")), QStringLiteral("chevron.down.square"), bar);
    m_collapse = symbolButton(localized(QStringLiteral("Thu gọn")), QStringLiteral("chevron.right.square"), bar);
    row->addWidget(m_expand);
    row->addWidget(m_collapse);
    // setFilter ends in refreshControls, which takes m_clear, m_expand and m_collapse for granted
    // as soon as m_filter is set, so all four must exist before any text arrives.
    connect(m_filter, &QLineEdit::textChanged, this, &PreviewView::setFilter);
    connect(m_clear, &QPushButton::clicked, this, [this] { setFilter(QString()); });
    // Like a single fold, this runs inside changeRows, so the selected id outlives rows that
    // disappear.
    connect(m_expand, &QPushButton::clicked, this, [this] { changeRows([this] { m_tree->expandAll(); }); });
    connect(m_collapse, &QPushButton::clicked, this, [this] { changeRows([this] { m_tree->collapseAll(); }); });
    return bar;
}

QWidget *PreviewView::makeColumnHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("columnHeader"));
    header->setStyleSheet(QStringLiteral("#columnHeader { background: rgba(0,0,0,8); }"));
    auto *row = new QHBoxLayout(header);
    // The margins of 16 and the spacing of 6 match kPadding and kSpacing of the row delegate. The
    // name heading stretches as nameRect does, so a change on one side needs the same on the
    // other.
    row->setContentsMargins(16, 5, 16, 5);
    row->setSpacing(6);
    const QFont font = uiFont(11, QFont::DemiBold);
    row->addWidget(textLabel(localized(QStringLiteral("Tên")), font, Colors::secondary(), header), 1);
    QLabel *date = textLabel(localized(QStringLiteral("Ngày sửa")), font, Colors::secondary(), header);
    date->setFixedWidth(PreviewRowDelegate::kDateWidth);
    row->addWidget(date);
    QLabel *size = textLabel(localized(QStringLiteral("Kích thước")), font, Colors::secondary(), header);
    size->setFixedWidth(PreviewRowDelegate::kSizeWidth);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(size);
    return header;
}

QWidget *PreviewView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 5, 14, 5);
    row->setSpacing(10);
    const QFont font = uiFont(10.5);
    // The count and status start empty; refreshFooter fills them at the end of this method.
    m_footerCount = textLabel(QString(), font, Colors::secondary(), footer);
    // A damaged archive's rows are what could be read, not a cut made to keep the list smooth.
    const QString note = result().damaged ? localized(QStringLiteral("· file nén bị hỏng, chỉ liệt kê phần đọc được"))
                                          : localized(QStringLiteral("· danh sách giới hạn để luôn mượt"));
    m_footerNote = textLabel(note, font, Colors::secondary(), footer);
    // The text chosen above also covers a complete list, for which the note simply stays hidden.
    m_footerNote->setVisible(result().damaged || result().truncated);
    m_footerStatus = textLabel(QString(), font, Colors::secondary(), footer);
    row->addWidget(m_footerCount);
    row->addWidget(m_footerNote);
    row->addStretch();
    row->addWidget(m_footerStatus);
    // Only after m_footerStatus is set: refreshFooter tests m_footerCount alone and then uses
    // both.
    refreshFooter();
    return footer;
}

// Looks the id up in the whole tree, so an item whose row is folded away or filtered out is still
// found. Returns null when nothing was selected or the id is not in the tree. The pointer leads
// into the tree's own data, so use it at once and do not keep it.
const PreviewItem *PreviewView::selectedItem() const
{
    if (!m_selectedID)
        return nullptr;
    const int row = m_tree->rowOf(*m_selectedID);
    return row < 0 ? nullptr : &m_tree->item(row);
}

// Takes a row of the tree, not of the filtered list, and it must exist. The id is set first
// because restoreSelection reads it.
void PreviewView::selectRow(int sourceRow)
{
    m_selectedID = m_tree->item(sourceRow).id;
    restoreSelection();
    refreshControls();
}

void PreviewView::setFilter(const QString &text)
{
    // Text that did not come from the field is put there first. Clearing "abc" calls this with an
    // empty text; setText then runs the whole method through textChanged, and the outer call goes
    // on to apply the same empty text again, which ends there because field and text now agree.
    if (m_filter && m_filter->text() != text)
        m_filter->setText(text); // comes back here through textChanged
    changeRows([this, text] { m_rows->setFilterText(text); });
    if (m_list)
        m_list->doItemsLayout(); // filter mode rows are taller
    refreshControls();
    refreshFooter();
}

// The selection lives here, by id, so hiding its row by a filter or a fold keeps it.
void PreviewView::restoreSelection()
{
    if (!m_list || !m_selectedID)
        return;
    const int row = m_tree->rowOf(*m_selectedID);
    // mapFromSource gives an invalid index for a row that the filter or a fold hides, just as for
    // an id that is no longer in the tree.
    const QModelIndex shown = row < 0 ? QModelIndex() : m_rows->mapFromSource(m_tree->index(row));
    // A shown row becomes current and selected. For a hidden one only the highlight is cleared,
    // while m_selectedID stays for the next call.
    if (shown.isValid())
        m_list->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    else
        m_list->selectionModel()->clearSelection();
}

// The button, the eye and the double-click all lead here. What comes of the request is not read
// here; it arrives through the controller's `changed` signal.
void PreviewView::startPreview(const PreviewItem &item)
{
    m_entry->startPreview(item, result());
}

void PreviewView::handleRowDoubleClick(int sourceRow)
{
    selectRow(sourceRow);
    const PreviewItem &item = m_tree->item(sourceRow);
    if (!item.isDirectory)
        startPreview(item);
    else if (!m_rows->filterActive())
        changeRows([this, sourceRow] { m_tree->toggleCollapsed(sourceRow); });
}

// Rows hidden or shown by the filter or a fold move the list's current row; the selection is
// ours and stays, and is shown again when its row is.
void PreviewView::changeRows(const std::function<void()> &change)
{
    // The flag covers restoreSelection too, as that also moves the current row. It is a plain bool
    // cleared at the end, so `change` must not call changeRows itself: the inner call would clear
    // it too early.
    m_changingRows = true;
    change();
    restoreSelection();
    m_changingRows = false;
}

void PreviewView::refreshControls()
{
    if (m_previewButton)
        m_previewButton->setEnabled(canPreview(selectedItem()));
    if (m_filter) {
        // Folding has no visible effect in the flat filtered list, so both fold buttons are off
        // while the field holds text.
        const bool typed = !m_filter->text().isEmpty();
        m_clear->setVisible(typed);
        m_expand->setEnabled(!typed);
        m_collapse->setEnabled(!typed);
    }
}

void PreviewView::refreshFooter()
{
    if (!m_footerCount)
        return;
    // The first number is the rows shown now, the second all items of the result: with 340 items
    // and a filter that lets 12 through, it reads 12/340.
    m_footerCount->setText(localizedCount(QStringLiteral("Hiển thị %@/%@ mục"), result().items.size(),
                                          {countText(m_rows->rowCount()), countText(result().items.size())}));
    // An error from preparing a file takes the place of the usual hint, in orange, for as long as
    // the controller reports it.
    const std::optional<QString> error = m_entry->prepareError();
    m_footerStatus->setText(error ? *error
                                  : localized(QStringLiteral("Double-click hoặc 👁 để xem trước tệp")));
    // Setting a style sheet restyles the label even when it is the same: only a change is set.
    const QColor color = error ? Colors::system(SystemColor::orange) : Colors::secondary();
    const QString style = QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
    if (m_footerStatus->styleSheet() != style)
        m_footerStatus->setStyleSheet(style);
}

void PreviewView::refreshEntryPreview()
{
    const std::optional<QUrl> url = m_entry->previewURL();
    if (url) {
        // The controller also signals changes that leave the URL alone. Loading only for a hidden
        // panel or another URL keeps such a signal from rebuilding the content and drawing PDF
        // pages again. A file opened again after closing is loaded anew.
        if (m_panel->isHidden() || m_panel->url() != *url)
            m_panel->showFile(*url);
        m_panel->show();
        m_panel->raise();
    } else {
        m_panel->hide();
        // The panel may have held the keyboard focus, so the list takes it and the arrow keys work
        // again.
        if (m_list)
            m_list->setFocus();
    }
    m_preparing->setVisible(m_entry->isPreparing());
    // Raised after the panel, so the box lies on top when both are shown.
    m_preparing->raise();
    placeOverlays();
    refreshFooter();
}

void PreviewView::placeOverlays()
{
    m_panel->setGeometry(rect());
    // At least 220 wide, more if its content asks for it. In a view 900 wide, a box of 220 starts
    // at (900 - 220) / 2 = 340.
    const QSize box = m_preparing->sizeHint().expandedTo(QSize(220, 0));
    m_preparing->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
}

void PreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the overlays, so without this they would keep their old size and place.
    placeOverlays();
}

void PreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Colors::controlBackground());
}

// In the order makeHeader added them: files, folders, size, then the warning if there is one.
QStringList PreviewView::chipTexts() const
{
    QStringList texts;
    for (QLabel *chip : m_chips)
        texts << chip->text();
    return texts;
}

// Empty for the bodies without a footer.
QString PreviewView::footerCountText() const
{
    return m_footerCount ? m_footerCount->text() : QString();
}

QString PreviewView::footerNoteText() const
{
    // isHidden rather than isVisible: a label in a window not yet on screen is not visible, though
    // its note is meant to be shown.
    return m_footerNote && !m_footerNote->isHidden() ? m_footerNote->text() : QString();
}

QString PreviewView::footerStatusText() const
{
    return m_footerStatus ? m_footerStatus->text() : QString();
}

} // namespace qb

#include "moc_PreviewView.cpp"
