/*
 * Builds the switcher's window from a header, a scrolling grid of cards and a row of key hints,
 * and keeps it in step with the shared SwitcherState. A change of the windows or of the card size
 * replaces all the cards, while a change of the selection only rewrites the header and scrolls to
 * the chosen card, since the cards repaint themselves. rebuildCards() sets m_columns, and
 * gridSize() and sizeHint() work from it, so the hint is right only after a rebuild. SwitcherPanel
 * takes the window's size from that hint.
 */
#include "SwitcherContentView.h"

#include "FloatingWindow.h"
#include "Localized.h"
#include "PanelBackdrop.h"
#include "SwitcherCard.h"
#include "SwitcherLayout.h"
#include "SwitcherState.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {
namespace {

constexpr int kStackSpacing = 14;
// A minimum: updateHeader() raises the header's height when the fonts need more.
constexpr int kHeaderHeight = 34;
constexpr int kHintHeight = 18;

QLabel *label(int pixelSize, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *text = new QLabel(parent);
    QFont font = text->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    text->setFont(font);
    if (secondary)
        text->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    return text;
}

} // namespace

SwitcherContentView::SwitcherContentView(SwitcherState &state, int cornerRadius, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::BypassWindowManagerHint)
    , m_state(state)
    , m_cornerRadius(cornerRadius)
{
    // Together with the window flags above, this keeps the keyboard focus where it was when the
    // panel appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // paintEvent() fills only the inner panel, so the margin around it has to stay see-through for
    // the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    (new FloatingWindow(this, WindowRole::notification))
        ->setShape(FloatingWindow::roundedRect(kOuterMargin, cornerRadius));
    setObjectName(QStringLiteral("switcherPanel"));

    m_header = new QWidget(this);
    m_header->setFixedHeight(kHeaderHeight);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(6, 0, 6, 0);
    header->setSpacing(10);
    m_icon = new QLabel(m_header);
    m_icon->setFixedSize(26, 26);
    m_appName = label(11, QFont::Medium, true, m_header);
    m_title = label(14, QFont::DemiBold, false, m_header);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(m_appName);
    names->addWidget(m_title);
    m_counter = new QLabel(m_header);
    m_counter->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; font-weight: 600; padding: 3px 8px;"
                                            " border-radius: 10px; background: rgba(128,128,128,40); }"));
    header->addWidget(m_icon);
    header->addLayout(names, 1);
    header->addSpacing(20);
    header->addWidget(m_counter);

    // Made without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_grid = new QWidget;
    m_grid->setAttribute(Qt::WA_TranslucentBackground);
    m_gridLayout = new QGridLayout(m_grid);
    const int padding = SwitcherLayout::kGridPadding;
    m_gridLayout->setContentsMargins(padding, padding, padding, padding);
    m_gridLayout->setSpacing(SwitcherLayout::kGridSpacing);
    // The grid widget follows its layout's size hint, so it grows and shrinks with the cards.
    m_gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The bars are hidden, but the area still scrolls, and selectionChanged() moves it to the
    // selected card.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    // The grid keeps its own size instead of being squeezed into the viewport; otherwise there
    // would be nothing to scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));

    auto *column = new QVBoxLayout(this);
    const int margin = kOuterMargin + kInnerMargin;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(kStackSpacing);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    // The hint row must stay the third item of the column: sizeHint() finds it by its index, 2.
    column->addWidget(makeHintRow(), 0, Qt::AlignHCenter);

    connect(&m_state, &SwitcherState::windowsChanged, this, &SwitcherContentView::rebuildCards);
    connect(&m_state, &SwitcherState::cardSizeChanged, this, &SwitcherContentView::rebuildCards);
    connect(&m_state, &SwitcherState::selectedIndexChanged, this, &SwitcherContentView::selectionChanged);
    // The signals report later changes only, so what the state already holds is laid out here. The
    // header, grid and scroll area must exist by now.
    rebuildCards();
}

QWidget *SwitcherContentView::makeHintRow()
{
    auto *row = new QWidget(this);
    row->setFixedHeight(kHintHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pairs are kept in m_hints as well, so that hints() returns exactly what the row shows.
    layout->setSpacing(14);
    // The keys are named as the keyboard labels them; only the release is put in words.
    m_hints = {{QStringLiteral("Alt Tab"), localized(QStringLiteral("tiếp"))},
               {QStringLiteral("Shift Alt Tab"), localized(QStringLiteral("lùi"))},
               {localized(QStringLiteral("thả Alt")), localized(QStringLiteral("chọn"))},
               {QStringLiteral("Esc"), localized(QStringLiteral("huỷ"))}};
    for (const auto &[key, meaning] : std::as_const(m_hints)) {
        auto *group = new QHBoxLayout;
        group->setSpacing(4);
        auto *cap = new QLabel(key, row);
        cap->setStyleSheet(QStringLiteral("QLabel { font-size: 10px; font-weight: 600; padding: 1px 5px;"
                                          " border-radius: 4px; background: rgba(128,128,128,40); }"));
        auto *text = label(11, QFont::Normal, true, row);
        text->setText(meaning);
        group->addWidget(cap);
        group->addWidget(text);
        layout->addLayout(group);
    }
    return row;
}

QString SwitcherContentView::appNameText() const
{
    return m_appName->text();
}

QString SwitcherContentView::titleText() const
{
    return m_title->text();
}

QString SwitcherContentView::counterText() const
{
    return m_counter->text();
}

// Shows the selected window in the header, or hides the header when none is selected. The height
// set at the end also becomes the header's minimum height, which sizeHint() adds to the panel.
void SwitcherContentView::updateHeader()
{
    const std::shared_ptr<WindowInfo> window = m_state.selectedWindow();
    m_header->setVisible(window != nullptr);
    if (!window)
        return;
    const QIcon icon = window->appIcon();
    m_icon->setVisible(!icon.isNull());
    m_icon->setPixmap(icon.pixmap(26, 26));
    m_appName->setText(window->appName().isEmpty() ? localized(QStringLiteral("Ứng dụng")) : window->appName());
    m_title->setText(window->title().isEmpty() ? localized(QStringLiteral("Không tiêu đề")) : window->title());
    m_counter->setText(m_state.counterText());
    // Tall enough for both names' lines whatever the fonts, so a title never loses its descenders.
    m_header->setFixedHeight(
        std::max(kHeaderHeight, m_appName->sizeHint().height() + 1 + m_title->sizeHint().height()));
}

void SwitcherContentView::rebuildCards()
{
    // Deleting a card also takes it out of the grid layout, so the cells are free for the new
    // cards.
    qDeleteAll(m_cards);
    m_cards.clear();
    // Has to come before the loop and before gridSize(), which both divide by it.
    m_columns = SwitcherLayout::fittingColumns(m_state.windows().size(), m_state.cardSize());
    const int columnWidth = SwitcherLayout::columnWidth(m_state.cardSize());
    // A grid layout remembers the minimum width of a column even when it is empty, so columns left
    // over from a wider grid are set back to 0.
    for (int column = 0; column < SwitcherLayout::kMaxColumns; ++column)
        m_gridLayout->setColumnMinimumWidth(column, column < m_columns ? columnWidth : 0);
    int index = 0;
    for (const std::shared_ptr<WindowInfo> &window : m_state.windows()) {
        auto *card = new SwitcherCard(window, index, m_state, m_grid);
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1, both counted from 0.
        m_gridLayout->addWidget(card, index / m_columns, index % m_columns, Qt::AlignCenter);
        m_cards.append(card);
        ++index;
    }
    m_grid->adjustSize();
    // A small grid gets just the height it needs; a taller one stops at the limit and scrolls.
    m_scroll->setFixedHeight(std::min(gridSize().height(), SwitcherLayout::kMaxGridHeight));
    // The selected window may be another one now even if its index is the same, so the header
    // cannot wait for selectionChanged().
    updateHeader();
    updateGeometry();
}

void SwitcherContentView::selectionChanged()
{
    updateHeader();
    const int index = m_state.selectedIndex();
    // The selected index may have no card, for instance when nothing is selected.
    if (index >= 0 && index < m_cards.size())
        m_scroll->ensureWidgetVisible(m_cards.at(index), 0, 0);
}

// Computes the grid's size from the state rather than from the layout. The columns are counted in
// full even when the windows do not fill a row.
QSize SwitcherContentView::gridSize() const
{
    const qsizetype count = m_state.windows().size();
    const QSize card = SwitcherCard::sizeFor(m_state.cardSize());
    // Rounds up, so a partly filled row counts: 7 windows in 3 columns give (7 + 2) / 3 = 3 rows,
    // and no windows give 0.
    const int rows = int((count + m_columns - 1) / m_columns);
    const int spacing = SwitcherLayout::kGridSpacing;
    const int padding = 2 * SwitcherLayout::kGridPadding;
    const int width = m_columns * SwitcherLayout::columnWidth(m_state.cardSize()) + (m_columns - 1) * spacing;
    const int height = rows > 0 ? rows * card.height() + (rows - 1) * spacing : 0;
    return {width + padding, height + padding};
}

// Adds up the parts as the column stacks them, with the grid capped in height and the content in
// width. The hint row can be wider than a grid of one or two cards, so the wider of the two
// decides.
QSize SwitcherContentView::sizeHint() const
{
    const QSize grid = gridSize();
    const int margins = 2 * (kOuterMargin + kInnerMargin);
    const int hintWidth = layout() ? layout()->itemAt(2)->sizeHint().width() : 0;
    const int width = std::min(std::max(grid.width(), hintWidth), SwitcherLayout::kMaxContentWidth);
    int height = std::min(grid.height(), SwitcherLayout::kMaxGridHeight) + kStackSpacing + kHintHeight;
    // Without a selected window updateHeader() hides the header, and the layout then drops its
    // spacing too.
    if (m_state.selectedWindow())
        height += m_header->minimumHeight() + kStackSpacing;
    return {width + margins, height + margins};
}

void SwitcherContentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF panel = QRectF(rect()).adjusted(kOuterMargin, kOuterMargin, -kOuterMargin, -kOuterMargin);
    paintPanelBackdrop(painter, panel, m_cornerRadius, palette(), PanelShadow{16, 10, 7});
}

} // namespace qb

#include "moc_SwitcherContentView.cpp"
