/*
 * Builds the row of page tools and the thumbnail size slider above the grid. Each tool button is
 * wired to a call on the model, its document or its selection, and is also stored under its
 * PageTool key. Whenever the document, the undo state or the selection changes, refresh() walks
 * that map and asks the view state which tools are enabled. The slider and the model's thumbnail
 * size update each other, with the way back to the slider kept silent.
 */
#include "PageToolbar.h"

#include "Colors.h"
#include "FlowLayout.h"
#include "Fonts.h"
#include "Localized.h"
#include "MergeIconButton.h"
#include "PDFMergeModel.h"
#include "Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using MergeViewState::PageTool;

namespace {

// Marks an end of the size slider: the constructor puts a 10 point picture before it and a 15
// point one after it.
QLabel *picture(qreal points, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(QStringLiteral("photo"), points, Colors::secondary(), QFont::Normal, 2.0));
    return label;
}

} // namespace

PageToolbar::PageToolbar(PDFMergeModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 34, 14, 10);
    // The tools come in groups that wrap onto a second row when the column is narrow, so none
    // is squeezed under its neighbour or cut.
    auto *groups = new QWidget(this);
    auto *flow = new FlowLayout(kGroupSpacing, groups);
    outer->addWidget(groups);
    QHBoxLayout *row = nullptr;
    // Opens a new group and points row at its layout. Since addButton() fills whatever row points
    // to, a call to newGroup() must come before the first button; until then row is null. A group
    // wraps as a unit, so its buttons stay together.
    auto newGroup = [&] {
        auto *group = new QWidget(groups);
        row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        flow->addWidget(group);
    };
    // Creates a button, connects it and files it under its tool. The entry in m_buttons is what
    // lets refresh() enable or disable it; a button left out of the map would keep its initial
    // state.
    auto addButton = [&](PageTool tool, const char *symbol, const QString &help, std::function<void()> action,
                         QColor tint = Colors::primary()) {
        auto *button = new MergeIconButton(QString::fromLatin1(symbol), tint, QSize(30, 28), 13, this);
        button->setToolTip(help);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        m_buttons.insert(tool, button);
        row->addWidget(button);
    };
    // The click handlers outlive this constructor, so they copy this pointer; a reference to the
    // local variable would dangle.
    PDFMergeModel *m = &m_model;
    newGroup();
    // No page set is passed here, unlike in the grid's hover buttons and context menu, which name
    // their pages.
    addButton(PageTool::rotateLeft, "rotate.left", localized(QStringLiteral("Xoay trái 90° (Ctrl+[)")),
              [m] { m->rotatePages(-90); });
    addButton(PageTool::rotateRight, "rotate.right", localized(QStringLiteral("Xoay phải 90° (Ctrl+])")),
              [m] { m->rotatePages(90); });
    newGroup();
    addButton(PageTool::duplicate, "plus.square.on.square",
              localized(QStringLiteral("Nhân bản trang đã chọn (Ctrl+D)")), [m] { m->duplicatePages(); });
    addButton(
        PageTool::remove, "trash", localized(QStringLiteral("Xoá trang đã chọn (Ctrl+Backspace)")),
        [m] { m->deletePages(); }, Colors::system(SystemColor::red));
    addButton(PageTool::insertBlank, "doc.badge.plus", localized(QStringLiteral("Chèn trang trắng sau trang đã chọn")),
              [m] { m->insertBlankPage(); });
    newGroup();
    addButton(PageTool::reverse, "arrow.up.arrow.down",
              localized(QStringLiteral("Đảo ngược thứ tự (trang đã chọn, hoặc tất cả)")), [m] { m->reverseOrder(); });
    addButton(PageTool::moveToStart, "arrow.up.to.line", localized(QStringLiteral("Đưa trang đã chọn lên đầu")),
              [m] { m->moveSelected(true); });
    addButton(PageTool::moveToEnd, "arrow.down.to.line", localized(QStringLiteral("Đưa trang đã chọn xuống cuối")),
              [m] { m->moveSelected(false); });

    newGroup();
    auto *select = new QToolButton(this);
    select->setText(localized(QStringLiteral("Chọn")));
    select->setIcon(QIcon(symbolPixmap(QStringLiteral("checkmark.circle"), 12, Colors::primary(), QFont::Normal, 2.0)));
    select->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    select->setAutoRaise(true);
    // A press opens the menu at once; the button has no click action of its own.
    select->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the parent given here is what deletes the menu.
    auto *menu = new QMenu(select);
    menu->addAction(localized(QStringLiteral("Chọn tất cả (Ctrl+A)")), [m] { m->selection().selectAll(); });
    menu->addAction(localized(QStringLiteral("Bỏ chọn")), [m] { m->selection().set({}); });
    menu->addSeparator();
    menu->addAction(localized(QStringLiteral("Chọn trang lẻ (1, 3, 5…)")), [m] { m->selection().selectParity(true); });
    menu->addAction(localized(QStringLiteral("Chọn trang chẵn (2, 4, 6…)")),
                    [m] { m->selection().selectParity(false); });
    select->setMenu(menu);
    // This button is not made by addButton(), so it is entered in the map by hand to be covered by
    // refresh().
    m_buttons.insert(PageTool::selectMenu, select);
    row->addWidget(select);

    newGroup();
    addButton(PageTool::undo, "arrow.uturn.backward", localized(QStringLiteral("Hoàn tác (Ctrl+Z)")),
              [m] { m->document().undo(); });
    addButton(PageTool::redo, "arrow.uturn.forward", localized(QStringLiteral("Làm lại (Shift+Ctrl+Z)")),
              [m] { m->document().redo(); });

    newGroup();
    row->addWidget(picture(10, this));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(90, 240);
    m_slider->setFixedWidth(110);
    m_slider->setToolTip(localized(QStringLiteral("Kích thước ảnh trang")));
    // The range and the value are set before the connection below, so building the toolbar does
    // not write a size back to the model. The range has to come first, because a slider clamps its
    // value: under the default range of 0 to 99, a size of 140 would be cut to 99.
    m_slider->setValue(int(m_model.thumbSize()));
    connect(m_slider, &QSlider::valueChanged, this, [m](int value) { m->setThumbSize(value); });
    connect(&m_model, &PDFMergeModel::thumbSizeChanged, this, [this] {
        // The slider holds whole numbers while the model's size may have a fraction. With the
        // model at 143.6 the slider moves to 144; unblocked, its valueChanged would send 144 back
        // and overwrite the 143.6.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(m_model.thumbSize())));
    });
    row->addWidget(m_slider);
    row->addWidget(picture(15, this));

    // Undo and redo availability have their own signals, connected beside the edit and selection
    // ones so that a change in either reaches the buttons too.
    connect(&m_model.document(), &PDFMergeDocument::edited, this, &PageToolbar::refresh);
    connect(&m_model.document(), &PDFMergeDocument::canUndoChanged, this, &PageToolbar::refresh);
    connect(&m_model.document(), &PDFMergeDocument::canRedoChanged, this, &PageToolbar::refresh);
    connect(&m_model.selection(), &PDFPageSelection::selectedChanged, this, &PageToolbar::refresh);
    // Sets the buttons for the model's present state, since the signals report later changes only.
    refresh();
}

void PageToolbar::refresh()
{
    // Covers the tool buttons and the selection menu. The slider is not in the map and keeps its
    // state.
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setEnabled(MergeViewState::isEnabled(m_model, it.key()));
}

} // namespace qb

#include "moc_PageToolbar.cpp"
