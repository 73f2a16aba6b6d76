/*
 * Stacks the parts of the quick-search panel in one column and connects them to the controller.
 * Typed text goes to the controller as a query, and the controller's signals flow back into the
 * field and the result model. Keys pass through the event filter first: decideSearchKey() picks an
 * action from the state at the press, and run() performs it on a later turn. A submit from the
 * field itself takes a separate path, held back briefly after a handled Return.
 */
#include "SearchPopupView.h"

#include "Colors.h"
#include "DetailBar.h"
#include "HeaderRow.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "MainThread.h"
#include "Material.h"
#include "ResultArea.h"
#include "ResultListModel.h"
#include "Runtime.h"
#include "SearchController.h"
#include "SearchFieldRow.h"
#include "SearchFooter.h"
#include "Shapes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {

namespace {

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette background by itself, so without this the line
    // would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Colors::at(Colors::separator(), 0.5));
    line->setPalette(palette);
    return line;
}

} // namespace

// Members are initialized in the order of their declaration, so the controller reference and the
// model must stay declared before m_results, which takes both. The parts are children of this view
// and are deleted with it.
SearchPopupView::SearchPopupView(SearchController &controller, IndexManager &index, IndexSettings &roots,
                                 QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new ResultListModel(this))
    , m_searchRow(new SearchFieldRow(controller, this))
    , m_header(new HeaderRow(controller, index, this))
    , m_indexing(new IndexingRow(controller, index, this))
    , m_results(new ResultArea(controller, *m_model, index, roots, this))
    , m_detailDivider(divider(this))
    , m_detail(new DetailBar(controller, this))
    , m_footer(new SearchFooter(controller, this))
{
    setMinimumSize(520, 340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_searchRow);
    column->addWidget(divider(this));
    column->addWidget(m_header);
    column->addWidget(m_indexing);
    column->addWidget(divider(this));
    column->addWidget(m_results, 1);
    column->addWidget(m_detailDivider);
    column->addWidget(m_detail);
    column->addWidget(divider(this));
    column->addWidget(m_footer);
    // The signal reports later changes only, so the divider's first state is set by hand.
    m_detailDivider->setVisible(m_detail->hasItem());
    connect(m_detail, &DetailBar::hasItemChanged, m_detailDivider, &QWidget::setVisible);

    QLineEdit *edit = field();
    edit->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText(), so followQuery() cannot send
    // the controller's own query back to it.
    connect(edit, &QLineEdit::textEdited, &m_controller, &SearchController::setQuery);
    connect(edit, &QLineEdit::returnPressed, this, &SearchPopupView::submit);
    connect(&m_controller, &SearchController::queryChanged, this, &SearchPopupView::followQuery);
    connect(&m_controller, &SearchController::focusRequestChanged, this, &SearchPopupView::focusField);

    // The controller may already hold results and a query when the view is made, so they are
    // copied once before the signals take over.
    m_model->setRows(m_controller.results());
    m_model->setSelectedRow(m_controller.selectedIndex());
    m_model->setQuery(m_controller.query());
    // Rows go in before the selection, because the selected index refers to the new rows.
    connect(&m_controller, &SearchController::resultsChanged, m_model, [this] {
        m_model->setRows(m_controller.results());
        m_model->setSelectedRow(m_controller.selectedIndex());
    });
    connect(&m_controller, &SearchController::selectedIndexChanged, m_model,
            [this] { m_model->setSelectedRow(m_controller.selectedIndex()); });
    connect(&m_controller, &SearchController::queryChanged, m_model,
            [this] { m_model->setQuery(m_controller.query()); });
    followQuery();
}

SearchPopupView::~SearchPopupView()
{
    // The field is a child and outlives this destructor's body; without the filter its last focus
    // and key events no longer reach a view that is being torn down.
    field()->removeEventFilter(this);
}

void SearchPopupView::setOpenIndexSettings(std::function<void()> open)
{
    m_results->openIndexSettings = std::move(open);
}

QLineEdit *SearchPopupView::field() const
{
    return m_searchRow->field();
}

// Equal text is left alone: setText() moves the caret to the end, which would disturb someone
// typing in the middle of the query.
void SearchPopupView::followQuery()
{
    if (field()->text() != m_controller.query())
        field()->setText(m_controller.query());
}

void SearchPopupView::focusField()
{
    // A Tab or shortcut reason would make the line edit select its whole text, and the next key
    // typed would replace the query.
    field()->setFocus(Qt::OtherFocusReason);
}

void SearchPopupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened by typing in the file manager, the file manager keeps the keyboard.
    if (!m_controller.openedFromFinder())
        focusField();
}

bool SearchPopupView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field()) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (handleKey(key->key(), key->modifiers()))
                return true;
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool focused = event->type() == QEvent::FocusIn;
            // Compared with the last known state so that the controller hears of changes, not
            // repeats.
            if (focused != m_fieldFocused) {
                m_fieldFocused = focused;
                m_controller.setEditing(focused);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchPopupView::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // With nothing selected the directory flag is false, so Right stays with the field.
    const std::optional<FileItem> selected = m_controller.selectedItem();
    const SearchKeyDecision decision = decideSearchKey(
        key, modifiers, {m_controller.query().isEmpty(), m_controller.scope(), selected && selected->isDirectory});
    if (!decision.handled)
        return false;
    // The time is taken at the press, not when the posted action runs, so a submit that follows at
    // once finds it set. Ctrl+Return counts too, which keeps revealing an item from also opening
    // it.
    if (decision.isReturn)
        m_lastKeyReturn = clock().uptime();
    const SearchKeyAction action = decision.action;
    // Only the action is captured; run() reads the controller's state when its turn comes. Of two
    // quick Escapes, the second therefore sees the query as the first left it.
    postToMain(this, [this, action] { run(action); });
    return true;
}

void SearchPopupView::submit()
{
    // After a handled Return at 10.00 s, a submit at 10.25 s is still dropped and one at 10.30 s
    // opens the selection. The time starts at kDistantPast, so a submit before the first handled
    // Return is not held back.
    if (clock().uptime() - m_lastKeyReturn <= kSubmitAfterReturn)
        return;
    postToMain(this, [this] { m_controller.openSelected(); });
}

void SearchPopupView::run(SearchKeyAction action)
{
    SearchController &c = m_controller;
    switch (action) {
    case SearchKeyAction::none: break;
    case SearchKeyAction::goToParent: c.goToParent(); break;
    case SearchKeyAction::moveUp: c.moveSelection(-1); break;
    case SearchKeyAction::moveDown: c.moveSelection(1); break;
    case SearchKeyAction::openSelection: c.openSelected(); break;
    case SearchKeyAction::toggleScope: c.toggleScope(); break;
    // The query is tested here rather than at the press: text is cleared first, and a further
    // Escape hides the panel.
    case SearchKeyAction::escape:
        if (c.query().isEmpty())
            c.hide();
        else
            c.clearQuery();
        break;
    case SearchKeyAction::revealSelection: c.revealSelected(); break;
    case SearchKeyAction::enterSelection: c.enterSelected(); break;
    }
}

// Painted from back to front: material, a faint diagonal tint, then the border. Both fills use the
// rounded path instead of the rectangle, which leaves the corners clear for the translucent
// window.
void SearchPopupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    const QPainterPath shape = continuousRect(frame, kCornerRadius);
    p.fillPath(shape, materialFill(Material::popover));
    QLinearGradient tint(frame.topLeft(), frame.bottomRight());
    tint.setColorAt(0, Colors::at(Colors::accent(), 0.1));
    tint.setColorAt(0.5, Colors::at(Colors::system(SystemColor::purple), 0.05));
    tint.setColorAt(1, Qt::transparent);
    p.fillPath(shape, tint);
    strokeBorder(p, frame, kCornerRadius, 1, Colors::at(Colors::primary(), 0.12));
}

} // namespace qb

#include "moc_SearchPopupView.cpp"
