/*
 * Puts the shelf's column together and keeps it in step with the model. The constructor stacks the
 * title bar, options bar, a three-page middle and the toolbar, then calls rebuildRows() for the
 * first fill. From then on data goes round in a circle: buttons and shortcuts change the model or
 * ask the controller to, the model's signals come back to refresh(), and refresh() sets the parts
 * again from the model's present state. A change of items takes the longer way through
 * rebuildRows(). The background and border are painted here too, straight from the model, so they
 * need an update() when it changes.
 */
#include "DropShelfView.h"

#include "Colors.h"
#include "CopyMoveSwitch.h"
#include "DropShelfController.h"
#include "Localized.h"
#include "RoundButtonFace.h"
#include "ShelfModel.h"
#include "ShelfPileView.h"
#include "ShelfRowList.h"
#include "ShelfRowView.h"
#include "ShelfViewState.h"
#include "Symbols.h"
#include "ViewAccent.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The view's life and what it shows: its parts are made in DropShelfViewBars.cpp, its bulk menu
// in DropShelfViewMenu.cpp, and it takes drops in DropShelfViewDrops.cpp.

namespace qb {
namespace {

using ShelfViewState::Middle;

// The drop zone's round tray, larger and in the accent while a drag is over the shelf.
QPixmap dropZoneIcon(bool targeted, const QColor &accent)
{
    // 168 pixels at a ratio of 2 make an 84 point square, the fixed size of m_dropIcon; all
    // drawing below is in points.
    QPixmap icon(QSize(168, 168));
    icon.setDevicePixelRatio(2.0);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(QPointF(0, 0), QPointF(84, 84));
    fill.setColorAt(0, Colors::at(accent, 0.22));
    fill.setColorAt(1, Colors::at(Colors::system(SystemColor::pink), 0.15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, 84, 84));
    // Both sizes stay centred on (42, 42): the idle symbol starts at 42 - 20 = 22, the targeted
    // one, 44.8 wide, at 19.6.
    const qreal side = targeted ? 40 * 1.12 : 40;
    drawSymbol(painter, QRectF(42 - side / 2, 42 - side / 2, side, side),
               targeted ? QStringLiteral("tray.and.arrow.down.fill") : QStringLiteral("tray.and.arrow.down"), 36,
               targeted ? accent : Colors::secondary(), QFont::Light);
    // Ended by hand, or the painter would still be active on the pixmap while it is being
    // returned.
    painter.end();
    return icon;
}

} // namespace

// The make functions do more than return a widget: they also fill the member pointers that
// refresh() uses unchecked. So every part has to exist before the first rebuildRows() at the end,
// and before a model signal can arrive.
DropShelfView::DropShelfView(ShelfModel &model, DropShelfController &controller, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_controller(controller)
{
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTitleBar());
    column->addWidget(makeOptionsBar());
    m_stack = new QStackedWidget(this);
    m_dropZone = makeDropZone();
    m_pile = new ShelfPileView(m_model, m_controller, m_stack);
    m_list = new ShelfRowList(m_model, m_controller, m_stack);
    // Adding a page gives it to the stack as its child. Which page shows is settled by refresh(),
    // so the order here doesn't matter.
    m_stack->addWidget(m_dropZone);
    m_stack->addWidget(m_pile);
    m_stack->addWidget(m_list);
    // The stretch of 1 hands the middle all the height that the bars leave over.
    column->addWidget(m_stack, 1);
    column->addWidget(makeToolbar());

    auto *selectAll = new QShortcut(QKeySequence::SelectAll, this);
    // The shortcut exists in the basic mode too, so the mode is checked when the key is pressed.
    connect(selectAll, &QShortcut::activated, this, [this] {
        if (m_model.advanced())
            m_model.selectAll();
    });
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    auto *backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    for (QShortcut *shortcut : {remove, backspace}) {
        // Selection and mode are read at the key press; without a selection the controller isn't
        // called.
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_model.advanced() && !m_model.selected().isEmpty())
                m_controller.removeItems(m_model.selected(), &m_model);
        });
    }

    // Only a change of items needs new rows; the signals below leave the set of rows alone and
    // just refresh.
    connect(&m_model, &ShelfModel::itemsChanged, this, &DropShelfView::rebuildRows);
    // Signals listed together in the braces must share one member pointer type, or `auto` can't be
    // deduced.
    for (auto signal : {&ShelfModel::selectionChanged, &ShelfModel::busyTextChanged, &ShelfModel::thumbsChanged})
        connect(&m_model, signal, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::advancedChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::moveModeChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::pinnedChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::targetedChanged, this, &DropShelfView::refresh);
    // No signal has reported the model's present state to this new view, so it is read once here.
    rebuildRows();
}

QWidget *DropShelfView::middle() const
{
    return m_stack->currentWidget();
}

QList<ShelfRowView *> DropShelfView::rows() const
{
    return m_list->rows();
}

QString DropShelfView::dropZoneHeading() const
{
    return m_dropHeading->text();
}

// The rows come first, because refresh() ends by repainting the rows that the list then has.
void DropShelfView::rebuildRows()
{
    m_list->rebuild();
    refresh();
}

// Sets each part from the model instead of working out what changed, so any signal may call it, in
// any order. It must not change the model, whose signals lead back here.
void DropShelfView::refresh()
{
    const int count = int(m_model.items().size());
    const bool advanced = m_model.advanced();
    const QColor accent = accentColor(this);
    m_caption->setText(m_model.caption());

    // White on the accent shows that the advanced mode is on; otherwise the face is a grey symbol
    // on a faint disc.
    setRoundFace(m_modeButton, QStringLiteral("slider.horizontal.3"),
                 advanced ? QColor(Qt::white) : Colors::secondary(),
                 advanced ? accent : Colors::at(Colors::primary(), 0.08));
    m_modeButton->setToolTip(
        advanced
            ? localized(QStringLiteral("Chế độ NÂNG CAO đang bật – bấm để về chế độ cơ bản (xếp chồng, chỉ sao chép)"))
            : localized(
                QStringLiteral("Bấm để bật chế độ NÂNG CAO: danh sách, chọn nhiều file, công tắc Sao chép/Di chuyển")));
    const bool pinned = m_model.isPinned();
    setRoundFace(m_pinButton, pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
                 pinned ? Colors::system(SystemColor::orange) : Colors::secondary(),
                 Colors::at(Colors::primary(), 0.08));
    m_pinButton->setToolTip(pinned ? localized(QStringLiteral("Bỏ ghim (kệ sẽ tự đóng khi trống)"))
                                   : localized(QStringLiteral("Ghim kệ (không tự đóng)")));
    m_menuButton->setEnabled(count > 0);

    m_options->setVisible(advanced);
    // Counts only while the options bar itself is visible, since a child of a hidden widget stays
    // hidden.
    m_selectAll->setVisible(count > 0);
    // The button's click handler asks allSelected() as well, so the label names what a click will
    // do.
    const bool all = m_model.allSelected();
    m_selectAll->setIcon(
        QIcon(symbolPixmap(all ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("checkmark.circle"), 11,
                           Colors::at(Colors::primary(), 0.85), QFont::DemiBold, 2.0)));
    m_selectAll->setText(all ? localized(QStringLiteral("Bỏ chọn tất cả")) : localized(QStringLiteral("Chọn tất cả")));
    m_selectionCount->setVisible(count > 0 && !m_model.selected().isEmpty());
    m_selectionCount->setText(
        localizedFormat(QStringLiteral("Đã chọn %@"), {countText(m_model.selected().size())}));
    // Closes the loop with the switch: its `chosen` signal sets the mode in the model, and the
    // model's mode is put back on the switch here.
    m_switch->setMove(m_model.moveMode());

    switch (ShelfViewState::middle(count, advanced)) {
    case Middle::dropZone: m_stack->setCurrentWidget(m_dropZone); break;
    case Middle::pile: m_stack->setCurrentWidget(m_pile); break;
    case Middle::list: m_stack->setCurrentWidget(m_list); break;
    }
    const bool targeted = m_model.isTargeted();
    // Icon and heading are set even while another page shows, so the drop zone is up to date when
    // it comes back.
    m_dropIcon->setPixmap(dropZoneIcon(targeted, accent));
    m_dropHeading->setText(targeted ? localized(QStringLiteral("Thả để thêm vào kệ"))
                                    : localized(QStringLiteral("Thả file vào đây")));

    const ShelfViewState::StatusLine line
        = ShelfViewState::statusLine(m_model.busyText(), count, advanced, m_model.moveMode());
    // Copies the label's palette and replaces one role, which leaves its other colours as they
    // were.
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     line.tone == ShelfViewState::StatusLine::Tone::accent       ? accent
                         : line.tone == ShelfViewState::StatusLine::Tone::orange ? Colors::system(SystemColor::orange)
                                                                                 : Colors::secondary());
    m_status->setPalette(palette);
    m_status->setText(line.checkmark ? QStringLiteral("✓ ") + line.text : line.text);
    m_removeButton->setVisible(!m_model.selected().isEmpty());
    m_removeButton->setEnabled(count > 0);
    // The list, the pile and this view are asked to repaint separately. The last update() is what
    // brings a new targeted or empty state into paintEvent().
    m_list->repaintRows();
    m_pile->update();
    update();
}

void DropShelfView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor(this);
    // The half pixel inset puts a 1 wide line on whole pixels: in a view 300 wide the frame runs
    // from 0.5 to 299.5, and the stroke covers 0 to 1 and 299 to 300.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 20, 20);
    painter.fillPath(shape, Colors::at(Colors::windowBackground(), 0.96));
    QLinearGradient tint(frame.topLeft(), frame.bottomRight());
    tint.setColorAt(0, Colors::at(Colors::system(SystemColor::pink), 0.10));
    tint.setColorAt(0.5, Colors::at(accent, 0.05));
    tint.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, tint);
    const bool targeted = m_model.isTargeted();
    // A targeted shelf gets a thick accent border in place of the edge and the dividers, hence the
    // early return. The 3 wide pen is moved in by half its width so that it stays inside the
    // filled shape, and the radius shrinks alike, 20 - 1.5 = 18.5, to keep the corners parallel.
    if (targeted) {
        painter.fillPath(shape, Colors::at(accent, 0.10));
        painter.setPen(QPen(accent, 3));
        painter.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 18.5, 18.5);
        return;
    }
    QLinearGradient edge(frame.topLeft(), frame.bottomLeft());
    edge.setColorAt(0, QColor(255, 255, 255, 89));
    edge.setColorAt(1, Colors::at(Colors::primary(), 0.10));
    // The dash pattern below counts in pen widths, so at width 1 an empty shelf's border is 7
    // drawn and 5 left out.
    QPen pen(QBrush(edge), 1);
    if (m_model.items().isEmpty())
        pen.setDashPattern({7, 5});
    painter.setPen(pen);
    painter.drawRoundedRect(frame, 20, 20);
    // The dividers around the middle.
    painter.setPen(Colors::at(Colors::separator(), 0.35));
    painter.drawLine(QPointF(0, m_stack->geometry().top()), QPointF(width(), m_stack->geometry().top()));
    // QRect::bottom() is the last row inside: with a top of 100 and a height of 200 it gives 299,
    // so the + 1 puts the line at 300, just below the middle.
    painter.drawLine(QPointF(0, m_stack->geometry().bottom() + 1), QPointF(width(), m_stack->geometry().bottom() + 1));
}

} // namespace qb

#include "moc_DropShelfView.cpp"
