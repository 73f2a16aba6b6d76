/*
 * Shows the search results as a list, or in its place a status page with spinner, symbol, title,
 * hint and button. refresh() picks the page and runs on signals from the controller, the index and
 * its roots, and once at construction. Clicks, double clicks and menu entries all pass through
 * selectRow(), which finds the item by id in the controller's current results and posts the
 * selection, then any action. The selection belongs to the controller; the list view keeps none
 * and only scrolls to it.
 */
#include "ResultArea.h"

#include "Colors.h"
#include "Controls.h"
#include "Fonts.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "Localized.h"
#include "MainThread.h"
#include "ResultListModel.h"
#include "ResultRowDelegate.h"
#include "SearchController.h"
#include "SpinnerView.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qb {

ResultArea::ResultArea(SearchController &controller, ResultListModel &model, IndexManager &index, IndexSettings &roots,
                       QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(model)
    , m_index(index)
    , m_roots(roots)
    , m_stack(new QStackedLayout(this))
    , m_list(new QListView(this))
    , m_status(new QWidget(this))
    , m_spinner(new SpinnerView(m_status, SpinnerView::kRegular))
    , m_symbol(new QLabel(m_status))
    , m_title(makeLabel({}, uiFont(14, QFont::Medium), Colors::primary(), m_status))
    , m_hint(makeLabel({}, uiFont(12), Colors::secondary(), m_status))
    , m_addButton(makeSmallButton(localized(QStringLiteral("Thêm thư mục cần index…")), m_status))
{
    m_list->setModel(&m_model);
    // A view does not own its delegate, so the list is made its parent to have it deleted in time.
    m_list->setItemDelegate(new ResultRowDelegate(m_list));
    // Lets the view measure one row and use that size for the rest, which holds only while the
    // delegate gives each row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, the view hears of pointer moves only while a button is pressed, so rows
    // could not react to hovering.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-top: 6px; }"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { selectRow(index); });
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { selectRow(index, &SearchController::openSelected); });
    // The position is in viewport coordinates, hence the mapping through the viewport. Below the
    // last row indexAt() returns an invalid index and no menu opens.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (index.isValid())
            showRowMenu(index, m_list->viewport()->mapToGlobal(pos));
    });

    auto *column = new QVBoxLayout(m_status);
    column->setSpacing(10);
    column->addStretch();
    for (QWidget *widget :
         {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_symbol), static_cast<QWidget *>(m_title),
          static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_addButton)})
        column->addWidget(widget, 0, Qt::AlignHCenter);
    column->addStretch();
    m_title->setAlignment(Qt::AlignCenter);
    m_hint->setAlignment(Qt::AlignCenter);
    // The callback is tested at the click, so it may be set after construction or not at all.
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (openIndexSettings)
            openIndexSettings();
    });

    m_stack->addWidget(m_list);
    m_stack->addWidget(m_status);

    // Looping over the signals works because they share one signature; one with other parameters
    // needs its own connect.
    for (auto signal :
         {&SearchController::resultsChanged, &SearchController::isLoadingChanged, &SearchController::queryChanged,
          &SearchController::scopeChanged, &SearchController::folderReadErrorChanged})
        connect(&m_controller, signal, this, &ResultArea::refresh);
    // The status text depends on the file count and the number of roots, so it must be renewed
    // when they change even if no search ran.
    connect(&m_index, &IndexManager::fileCountChanged, this, &ResultArea::refresh);
    connect(&m_roots, &IndexSettings::rootsChanged, this, &ResultArea::refresh);
    connect(&m_controller, &SearchController::selectedIndexChanged, this, &ResultArea::scrollToSelection);
    refresh();
}

bool ResultArea::showsList() const
{
    return m_stack->currentWidget() == m_list;
}

void ResultArea::refresh()
{
    // Results win over loading: while more are being fetched, the list stays and the spinner page
    // is not shown.
    if (!m_controller.results().isEmpty()) {
        m_stack->setCurrentWidget(m_list);
        return;
    }
    m_message = SearchViewTexts::statusMessage(m_controller.isLoading(), m_controller.scope(), m_controller.query(),
                                               m_index.fileCount(), int(m_roots.roots().size()),
                                               m_controller.folderReadError());
    m_spinner->setVisible(m_message.spinner);
    m_symbol->setVisible(!m_message.symbol.isEmpty());
    if (!m_message.symbol.isEmpty())
        m_symbol->setPixmap(symbolPixmap(m_message.symbol, 38, Colors::secondary(), QFont::Light, devicePixelRatioF()));
    m_title->setText(m_message.title);
    // The loading line and the empty folder are quiet; the others speak in the primary colour.
    const bool quiet = m_message.spinner || m_message.symbol == QLatin1String("folder");
    // Size and weight depend on the spinner alone, the colour also on the symbol's name. Giving
    // the empty folder another symbol would turn its title to the primary colour.
    m_title->setFont(m_message.spinner ? uiFont(13) : uiFont(14, QFont::Medium));
    setLabelColor(m_title, quiet ? Colors::secondary() : Colors::primary());
    m_hint->setText(m_message.hint);
    m_hint->setVisible(!m_message.hint.isEmpty());
    m_addButton->setVisible(m_message.offersAddFolders);
    // Switched last, so the page appears with its texts already in place.
    m_stack->setCurrentWidget(m_status);
}

// The controller's index may be negative or beyond the model's rows: with 10 rows, -1 and 10 are
// both ignored. EnsureVisible leaves the list still when the row is already in view.
void ResultArea::scrollToSelection()
{
    const int row = m_controller.selectedIndex();
    if (row >= 0 && row < m_model.rowCount())
        m_list->scrollTo(m_model.index(row), QAbstractItemView::EnsureVisible);
}

// Reads the id at once, since a model index must not be kept across model changes. The path role
// has to equal FileItem::id for the lookup to succeed.
void ResultArea::selectRow(const QModelIndex &index, void (SearchController::*action)())
{
    selectRow(index.data(ResultListModel::pathRole).toString(), action);
}

void ResultArea::selectRow(const QString &id, void (SearchController::*action)())
{
    const FileItems &rows = m_controller.results();
    const auto found = std::find_if(rows.begin(), rows.end(), [&id](const FileItem &item) { return item.id == id; });
    if (found == rows.end())
        return; // the list changed in between
    // The row is worked out from the current results, so an item that moved since the click or the
    // menu's opening is still the one selected.
    const int row = int(found - rows.begin());
    SearchController *controller = &m_controller;
    // The selection is posted before the action, because the actions work on whatever is selected.
    // A null action only selects.
    postToMain(controller, [controller, row] { controller->select(row); });
    if (action)
        postToMain(controller, [controller, action] { (controller->*action)(); });
}

// popup() returns at once and results can change while the menu is open, so the entries capture
// the id by value and look up the row when triggered.
void ResultArea::showRowMenu(const QModelIndex &index, const QPoint &globalPos)
{
    const bool folder = index.data(ResultListModel::isFolderRole).toBool();
    const QString id = index.data(ResultListModel::pathRole).toString();
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing; otherwise each right click would leave one more child on
    // this widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(SearchViewTexts::openTitle(folder), this,
                    [this, id] { selectRow(id, &SearchController::openSelected); });
    menu->addAction(localized(QStringLiteral("Hiện trong trình quản lý file")), this,
                    [this, id] { selectRow(id, &SearchController::revealSelected); });
    menu->addSeparator();
    menu->addAction(localized(QStringLiteral("Sao chép đường dẫn")), this,
                    [this, id] { selectRow(id, &SearchController::copySelectedPath); });
    m_menu = menu;
    menu->popup(globalPos);
}

} // namespace qb

#include "moc_ResultArea.cpp"
