#include "DropShelfView.h"

#include "Colors.h"
#include "Controls.h"
#include "CopyMoveSwitch.h"
#include "DropShelfController.h"
#include "Localized.h"
#include "ShelfMenu.h"
#include "ShelfModel.h"
#include "ShelfPileView.h"
#include "ShelfRowList.h"
#include "ShelfRowView.h"
#include "ShelfViewState.h"
#include "Symbols.h"
#include "ViewAccent.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

namespace qb {
namespace {

using ShelfViewState::Middle;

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

void setRoundFace(QAbstractButton *button, const QString &symbol, const QColor &ink, const QColor &fill)
{
    QPixmap face(QSize(52, 52));
    face.setDevicePixelRatio(2.0);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, 26, 26));
    drawSymbol(painter, QRectF(7, 7, 12, 12), symbol, 11, ink, QFont::Bold);
    painter.end();
    button->setIcon(QIcon(face));
    button->setIconSize(QSize(26, 26));
}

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
    auto *box = new Box(owner);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(spacing);
    return box;
}

} // namespace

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
    m_stack->addWidget(m_dropZone);
    m_stack->addWidget(m_pile);
    m_stack->addWidget(m_list);
    column->addWidget(m_stack, 1);
    column->addWidget(makeToolbar());

    auto *selectAll = new QShortcut(QKeySequence::SelectAll, this);
    connect(selectAll, &QShortcut::activated, this, [this] {
        if (m_model.advanced())
            m_model.selectAll();
    });
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    auto *backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    for (QShortcut *shortcut : {remove, backspace}) {
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_model.advanced() && !m_model.selected().isEmpty())
                m_controller.removeItems(m_model.selected(), &m_model);
        });
    }

    connect(&m_model, &ShelfModel::itemsChanged, this, &DropShelfView::rebuildRows);
    for (auto signal : {&ShelfModel::selectionChanged, &ShelfModel::busyTextChanged, &ShelfModel::thumbsChanged})
        connect(&m_model, signal, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::advancedChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::moveModeChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::pinnedChanged, this, &DropShelfView::refresh);
    connect(&m_model, &ShelfModel::targetedChanged, this, &DropShelfView::refresh);
    rebuildRows();
}

QWidget *DropShelfView::makeTitleBar()
{
    auto *bar = new QWidget(this);
    auto *row = boxIn<QHBoxLayout>(bar, 14, 14, 14, 10, 8);
    auto *tile = new QLabel(bar);
    tile->setFixedSize(32, 32);
    QPixmap tileFace(QSize(64, 64));
    tileFace.setDevicePixelRatio(2.0);
    tileFace.fill(Qt::transparent);
    {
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
    m_menuButton->setMenu(new QMenu(m_menuButton));
    connect(m_menuButton->menu(), &QMenu::aboutToShow, this, &DropShelfView::buildMenu);
    setRoundFace(m_menuButton, QStringLiteral("ellipsis"), Colors::secondary(), Colors::at(Colors::primary(), 0.08));
    m_closeButton = roundButton(bar);
    m_closeButton->setToolTip(localized(QStringLiteral("Đóng kệ")));
    setRoundFace(m_closeButton, QStringLiteral("xmark"), Colors::secondary(), Colors::at(Colors::primary(), 0.08));
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        DropShelfController *controller = &m_controller;
        ShelfModel *model = &m_model;
        // After the click has finished: closing takes this view away.
        QMetaObject::invokeMethod(
            controller, [controller, model] { controller->closeShelf(model); }, Qt::QueuedConnection);
    });
    auto *buttons = boxIn<QHBoxLayout>(nullptr, 0, 0, 0, 0, 6);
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
    auto *lines = boxIn<QVBoxLayout>(m_options, 14, 0, 14, 10, 8);
    auto *row = boxIn<QHBoxLayout>(nullptr, 0, 0, 0, 0, 8);
    lines->addLayout(row);
    m_selectAll = new QPushButton(m_options);
    m_selectAll->setFlat(true);
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    m_selectAll->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 5px 10px;"
                                              " background: rgba(0,0,0,18); font-size: 11pt; }"));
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
    m_switch->setMinimumWidth(m_switch->width());
    m_switch->setMaximumWidth(QWIDGETSIZE_MAX);
    m_switch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lines->addWidget(m_switch);
    return m_options;
}

QWidget *DropShelfView::makeToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = boxIn<QHBoxLayout>(bar, 12, 8, 12, 8, 6);
    m_status = textLabel(10.5, QFont::Normal, Colors::secondary(), bar);
    m_status->setWordWrap(true);
    // The line wraps to the shelf's width: it never widens the shelf, and a long English hint
    // takes a third line.
    QSizePolicy wrapping = m_status->sizePolicy(); // keeps the height-for-width of a wrapping label
    wrapping.setHorizontalPolicy(QSizePolicy::Ignored);
    m_status->setSizePolicy(wrapping);
    m_status->setMaximumHeight(m_status->fontMetrics().lineSpacing() * 3 + 4);
    row->addWidget(m_status, 1);
    m_removeButton = makeSymbolButton(QStringLiteral("minus.circle"), 12, Colors::secondary(), bar);
    m_removeButton->setFixedSize(28, 24);
    m_removeButton->setToolTip(localized(QStringLiteral("Bỏ các mục đã chọn khỏi kệ (Delete)")));
    connect(m_removeButton, &QPushButton::clicked, this,
            [this] { m_controller.removeItems(m_model.selected(), &m_model); });
    row->addWidget(m_removeButton);
    return bar;
}

QWidget *DropShelfView::makeDropZone()
{
    auto *zone = new QWidget(this);
    auto *column = boxIn<QVBoxLayout>(zone, 16, 16, 16, 16, 12);
    column->addStretch(1);
    m_dropIcon = new QLabel(zone);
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

void DropShelfView::rebuildRows()
{
    m_list->rebuild();
    refresh();
}

void DropShelfView::buildMenu()
{
    QMenu *menu = m_menuButton->menu();
    menu->clear();
    auto add = [&](const QString &title, std::function<void()> action) {
        connect(menu->addAction(title), &QAction::triggered, this,
                [action] { QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection); });
    };
    DropShelfController *controller = &m_controller;
    QPointer<ShelfModel> model(&m_model);
    // The targets are read when a command runs, not when the menu was built.
    auto targets = [model] { return model ? ShelfViewState::targets(*model) : QList<ShelfItem>(); };
    add(localized(QStringLiteral("Chọn tất cả")), [model] {
        if (model)
            model->selectAll();
    });
    add(localized(QStringLiteral("Bỏ chọn tất cả")), [model] {
        if (model)
            model->deselectAll();
    });
    menu->addSeparator();
    add(localized(QStringLiteral("Mở tất cả")), [=] { controller->openItems(targets()); });
    add(localized(QStringLiteral("Hiện trong trình quản lý file")), [=] { controller->revealItems(targets()); });
    if (m_controller.services().preview)
        add(localized(QStringLiteral("Xem nhanh")), [=] { controller->previewItems(targets()); });
    menu->addSeparator();
    if (m_controller.services().chooseFolder) {
        add(localized(QStringLiteral("Sao chép tất cả tới…")),
            [=] { controller->chooseFolderAndTransfer(targets(), false, model); });
        add(localized(QStringLiteral("Di chuyển tất cả tới…")),
            [=] { controller->chooseFolderAndTransfer(targets(), true, model); });
    }
    add(localized(QStringLiteral("Nén tất cả thành ZIP")), [=] { controller->compressToZip(targets(), model); });
    menu->addSeparator();
    add(localized(QStringLiteral("Sao chép đường dẫn")), [=] { controller->copyPaths(targets(), model); });
    menu->addSeparator();
    add(localized(QStringLiteral("Xoá hết khỏi kệ")), [=] {
        if (!model)
            return;
        QSet<QUuid> all;
        for (const ShelfItem &item : model->items())
            all.insert(item.id);
        controller->removeItems(all, model);
    });
}

QStringList DropShelfView::bulkMenuTitles() const
{
    const_cast<DropShelfView *>(this)->buildMenu();
    QStringList titles;
    for (QAction *action : m_menuButton->menu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

void DropShelfView::refresh()
{
    const int count = int(m_model.items().size());
    const bool advanced = m_model.advanced();
    const QColor accent = accentColor(this);
    m_caption->setText(m_model.caption());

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
    m_selectAll->setVisible(count > 0);
    const bool all = m_model.allSelected();
    m_selectAll->setIcon(
        QIcon(symbolPixmap(all ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("checkmark.circle"), 11,
                           Colors::at(Colors::primary(), 0.85), QFont::DemiBold, 2.0)));
    m_selectAll->setText(all ? localized(QStringLiteral("Bỏ chọn tất cả")) : localized(QStringLiteral("Chọn tất cả")));
    m_selectionCount->setVisible(count > 0 && !m_model.selected().isEmpty());
    m_selectionCount->setText(
        localizedFormat(QStringLiteral("Đã chọn %@"), {QString::number(m_model.selected().size())}));
    m_switch->setMove(m_model.moveMode());

    switch (ShelfViewState::middle(count, advanced)) {
    case Middle::dropZone: m_stack->setCurrentWidget(m_dropZone); break;
    case Middle::pile: m_stack->setCurrentWidget(m_pile); break;
    case Middle::list: m_stack->setCurrentWidget(m_list); break;
    }
    const bool targeted = m_model.isTargeted();
    QPixmap icon(QSize(168, 168));
    icon.setDevicePixelRatio(2.0);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(84, 84));
        fill.setColorAt(0, Colors::at(accent, 0.22));
        fill.setColorAt(1, Colors::at(Colors::system(SystemColor::pink), 0.15));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(0, 0, 84, 84));
        const qreal side = targeted ? 40 * 1.12 : 40;
        drawSymbol(painter, QRectF(42 - side / 2, 42 - side / 2, side, side),
                   targeted ? QStringLiteral("tray.and.arrow.down.fill") : QStringLiteral("tray.and.arrow.down"), 36,
                   targeted ? accent : Colors::secondary(), QFont::Light);
    }
    m_dropIcon->setPixmap(icon);
    m_dropHeading->setText(targeted ? localized(QStringLiteral("Thả để thêm vào kệ"))
                                    : localized(QStringLiteral("Thả file vào đây")));

    const ShelfViewState::StatusLine line
        = ShelfViewState::statusLine(m_model.busyText(), count, advanced, m_model.moveMode());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     line.tone == ShelfViewState::StatusLine::Tone::accent       ? accent
                         : line.tone == ShelfViewState::StatusLine::Tone::orange ? Colors::system(SystemColor::orange)
                                                                                 : Colors::secondary());
    m_status->setPalette(palette);
    m_status->setText(line.checkmark ? QStringLiteral("✓ ") + line.text : line.text);
    m_removeButton->setVisible(!m_model.selected().isEmpty());
    m_removeButton->setEnabled(count > 0);
    m_list->repaintRows();
    m_pile->update();
    update();
}

void DropShelfView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor(this);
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
    if (targeted) {
        painter.fillPath(shape, Colors::at(accent, 0.10));
        painter.setPen(QPen(accent, 3));
        painter.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 18.5, 18.5);
        return;
    }
    QLinearGradient edge(frame.topLeft(), frame.bottomLeft());
    edge.setColorAt(0, QColor(255, 255, 255, 89));
    edge.setColorAt(1, Colors::at(Colors::primary(), 0.10));
    QPen pen(QBrush(edge), 1);
    if (m_model.items().isEmpty())
        pen.setDashPattern({7, 5});
    painter.setPen(pen);
    painter.drawRoundedRect(frame, 20, 20);
    // The dividers around the middle.
    painter.setPen(Colors::at(Colors::separator(), 0.35));
    painter.drawLine(QPointF(0, m_stack->geometry().top()), QPointF(width(), m_stack->geometry().top()));
    painter.drawLine(QPointF(0, m_stack->geometry().bottom() + 1), QPointF(width(), m_stack->geometry().bottom() + 1));
}

bool DropShelfView::accepts(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasUrls() || data->hasImage() || data->hasText())
        return true;
    const QStringList formats = data->formats();
    return std::any_of(formats.cbegin(), formats.cend(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

bool DropShelfView::takesDrag(const QObject *source, const QMimeData *data) const
{
    // A drag begun in this very shelf window (its rows or pile) cannot come back onto it.
    const auto *widget = qobject_cast<const QWidget *>(source);
    return !(widget && widget->window() == window()) && accepts(data);
}

void DropShelfView::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrag(event);
}

void DropShelfView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void DropShelfView::answerDrag(QDragMoveEvent *event)
{
    const bool ok = takesDrag(event->source(), event->mimeData());
    m_model.setTargeted(ok);
    if (ok)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropShelfView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_model.setTargeted(false);
}

void DropShelfView::dropEvent(QDropEvent *event)
{
    m_model.setTargeted(false);
    if (!takesDrag(event->source(), event->mimeData()) || !m_controller.ingest(*event->mimeData(), &m_model)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace qb
