/*
 * Makes the fixed parts of the shelf's view and wires their clicks. Each make function returns a
 * finished widget for the constructor's column and, on the way, stores the children that refresh()
 * changes later in member pointers. Text, faces and visibility that depend on the model are left
 * blank here and come with the first refresh(). Clicks don't touch the widgets either: they call
 * the model or the controller, and the display follows through the model's signals. The helpers at
 * the top give buttons, labels and layouts their common settings.
 */
#include "DropShelfView.h"

#include "Colors.h"
#include "Controls.h"
#include "CopyMoveSwitch.h"
#include "DropShelfController.h"
#include "Localized.h"
#include "RoundButtonFace.h"
#include "ShelfModel.h"
#include "Symbols.h"
#include "ViewAccent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The parts of a shelf's view: the title bar, the options bar of the list mode, the toolbar with
// its status line and the empty shelf's drop zone.

namespace qb {
namespace {

// An empty 26 by 26 button, the size of the disc that setRoundFace() draws; flat and without
// border, so that only the face is seen. Without a focus policy, a click doesn't move the keyboard
// focus.
QPushButton *roundButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(26, 26);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return button;
}

// Font and palette are copied from the new label and changed in a single respect each, so family
// and other colours stay inherited. The colour is fixed at this moment; a label whose colour
// varies has to have its palette set again, as refresh() does for the status line.
QLabel *textLabel(qreal points, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A layout of `owner` with the given margins and spacing.
template<typename Box> Box *boxIn(QWidget *owner, int left, int top, int right, int bottom, int spacing)
{
    // `owner` may be null: the layout then stands alone until addLayout() puts it into another
    // one, which takes it over.
    auto *box = new Box(owner);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(spacing);
    return box;
}

} // namespace

// Has to run before the first refresh(), which writes to the caption and to the mode, pin and menu
// buttons made here.
QWidget *DropShelfView::makeTitleBar()
{
    auto *bar = new QWidget(this);
    auto *row = boxIn<QHBoxLayout>(bar, 14, 14, 14, 10, 8);
    auto *tile = new QLabel(bar);
    tile->setFixedSize(32, 32);
    // 64 pixels at a ratio of 2 fill the 32 point tile sharply on dense screens.
    QPixmap tileFace(QSize(64, 64));
    tileFace.setDevicePixelRatio(2.0);
    tileFace.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is given to the label.
        QPainter painter(&tileFace);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(32, 32));
        fill.setColorAt(0, QColor::fromRgbF(1.0f, 0.45f, 0.55f));
        fill.setColorAt(1, Colors::system(SystemColor::pink));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, 32, 32), 10, 10);
        drawSymbol(painter, QRectF(8, 8, 16, 16), QStringLiteral("tray.full.fill"), 14, Qt::white, QFont::DemiBold);
    }
    tile->setPixmap(tileFace);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel *title = textLabel(14, QFont::Bold, Colors::primary(), bar);
    title->setText(QStringLiteral("Drop Shelf"));
    m_caption = textLabel(11, QFont::Normal, Colors::secondary(), bar);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // never widens the shelf
    texts->addWidget(title);
    texts->addWidget(m_caption);
    row->addLayout(texts, 1);
    m_modeButton = roundButton(bar);
    // The mode goes through the controller, the pin straight to the model. Neither handler redraws
    // its button: the model's change signals do that through refresh().
    connect(m_modeButton, &QPushButton::clicked, this,
            [this] { m_controller.setAdvanced(!m_model.advanced(), &m_model); });
    m_pinButton = roundButton(bar);
    connect(m_pinButton, &QPushButton::clicked, this, [this] { m_model.setPinned(!m_model.isPinned()); });
    m_menuButton = new QToolButton(bar);
    m_menuButton->setFixedSize(26, 26);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The face is the whole button: no menu arrow beside it.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                               " QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_menuButton->setToolTip(localized(QStringLiteral("Thao tác với mọi mục trong kệ")));
    // Stays empty until it is about to open; buildMenu() then fills it afresh each time, so its
    // entries match the services of that moment.
    m_menuButton->setMenu(new QMenu(m_menuButton));
    connect(m_menuButton->menu(), &QMenu::aboutToShow, this, &DropShelfView::buildMenu);
    // This face and the close button's are the same in every state, so they are drawn once here
    // and not in refresh().
    setRoundFace(m_menuButton, QStringLiteral("ellipsis"), Colors::secondary(), Colors::at(Colors::primary(), 0.08));
    m_closeButton = roundButton(bar);
    m_closeButton->setToolTip(localized(QStringLiteral("Đóng kệ")));
    setRoundFace(m_closeButton, QStringLiteral("xmark"), Colors::secondary(), Colors::at(Colors::primary(), 0.08));
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        // The queued call carries these two pointers and not `this`, since the view may be gone by
        // the time it runs. The controller is its context object, so Qt drops the call if the
        // controller is destroyed first.
        DropShelfController *controller = &m_controller;
        ShelfModel *model = &m_model;
        // After the click has finished: closing takes this view away.
        QMetaObject::invokeMethod(
            controller, [controller, model] { controller->closeShelf(model); }, Qt::QueuedConnection);
    });
    auto *buttons = boxIn<QHBoxLayout>(nullptr, 0, 0, 0, 0, 6);
    // The casts give the braces one common type, which the loop needs; the order is the order on
    // screen, from left to right.
    for (QWidget *control : {static_cast<QWidget *>(m_modeButton), static_cast<QWidget *>(m_pinButton),
                             static_cast<QWidget *>(m_menuButton), static_cast<QWidget *>(m_closeButton)})
        buttons->addWidget(control);
    row->addLayout(buttons);
    return bar;
}

QWidget *DropShelfView::makeOptionsBar()
{
    // Two lines, so the switch has room for its labels in a shelf of the narrowest width.
    m_options = new QWidget(this);
    // No top margin, because the title bar already leaves 10 below itself.
    auto *lines = boxIn<QVBoxLayout>(m_options, 14, 0, 14, 10, 8);
    auto *row = boxIn<QHBoxLayout>(nullptr, 0, 0, 0, 0, 8);
    lines->addLayout(row);
    m_selectAll = new QPushButton(m_options);
    m_selectAll->setFlat(true);
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    m_selectAll->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 5px 10px;"
                                              " background: rgba(0,0,0,18); font-size: 11pt; }"));
    // Decides by the same allSelected() that picks the button's label in refresh(), so the two
    // agree.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        if (m_model.allSelected())
            m_model.deselectAll();
        else
            m_model.selectAll();
    });
    m_selectionCount = textLabel(11, QFont::Medium, accentColor(this), m_options);
    m_switch = new CopyMoveSwitch(m_options);
    connect(m_switch, &CopyMoveSwitch::chosen, this, [this](bool move) { m_model.setMoveMode(move); });
    row->addWidget(m_selectAll);
    row->addWidget(m_selectionCount);
    row->addStretch(1);
    // The width the switch was made with becomes its smallest; lifting the upper limit then lets
    // the Expanding policy stretch it across the line.
    m_switch->setMinimumWidth(m_switch->width());
    m_switch->setMaximumWidth(QWIDGETSIZE_MAX);
    m_switch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lines->addWidget(m_switch);
    return m_options;
}

// Fills m_status and m_removeButton, both of which refresh() needs. The status label has the
// stretch, so the button keeps its place at the right edge.
QWidget *DropShelfView::makeToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = boxIn<QHBoxLayout>(bar, 12, 8, 12, 8, 6);
    m_status = textLabel(10.5, QFont::Normal, Colors::secondary(), bar);
    m_status->setWordWrap(true);
    // The line wraps to the shelf's width: it never widens the shelf, and a long English hint
    // takes a third line.
    QSizePolicy wrapping = m_status->sizePolicy(); // keeps the height-for-width of a wrapping label
    // Changing only the horizontal part of the copied policy matters: a newly made one would lose
    // the height-for-width flag, and the label's height would no longer follow its wrapping.
    wrapping.setHorizontalPolicy(QSizePolicy::Ignored);
    m_status->setSizePolicy(wrapping);
    // Three lines and a little room: with a line spacing of 14 that is 14 * 3 + 4 = 46. Text
    // beyond that is cut off.
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 3 + 4);
    row->addWidget(m_status, 1);
    m_removeButton = makeSymbolButton(QStringLiteral("minus.circle"), 12, Colors::secondary(), bar);
    m_removeButton->setFixedSize(28, 24);
    m_removeButton->setToolTip(localized(QStringLiteral("Bỏ các mục đã chọn khỏi kệ (Delete)")));
    // The selection is read at the click, so the button needs no update of its own when it
    // changes.
    connect(m_removeButton, &QPushButton::clicked, this,
            [this] { m_controller.removeItems(m_model.selected(), &m_model); });
    row->addWidget(m_removeButton);
    return bar;
}

// Equal stretches above and below keep the icon, heading and hint in the middle at any height.
// Icon and heading get their content from refresh(), as both change while a drag is over the
// shelf; the hint is constant and set here.
QWidget *DropShelfView::makeDropZone()
{
    auto *zone = new QWidget(this);
    auto *column = boxIn<QVBoxLayout>(zone, 16, 16, 16, 16, 12);
    column->addStretch(1);
    m_dropIcon = new QLabel(zone);
    // Matches the 84 point pixmap from dropZoneIcon(); the targeted symbol grows inside it, so
    // nothing moves during a drag.
    m_dropIcon->setFixedSize(84, 84);
    column->addWidget(m_dropIcon, 0, Qt::AlignHCenter);
    m_dropHeading = textLabel(14, QFont::DemiBold, Colors::primary(), zone);
    m_dropHeading->setAlignment(Qt::AlignCenter);
    column->addWidget(m_dropHeading);
    QLabel *hint = textLabel(11, QFont::Normal, Colors::secondary(), zone);
    hint->setText(localized(QStringLiteral("File, thư mục, ảnh, văn bản hoặc liên kết")));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch(1);
    return zone;
}

} // namespace qb
