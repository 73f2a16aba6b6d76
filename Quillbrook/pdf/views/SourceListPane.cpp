/*
 * Builds the file column and turns drops on it into reorderings of the merge document. Data flows
 * one way: the document signals a change, rebuildRows makes a row for each source or refresh
 * updates the texts, and user actions go back to the model or its document rather than to the
 * rows. The layout m_rows is the only record of which rows exist, and its order matches the
 * document's list. Row positions can therefore serve as source indexes in moveRow and
 * destinationAt.
 */
#include "SourceListPane.h"

#include "Colors.h"
#include "Fonts.h"
#include "IconTile.h"
#include "Localized.h"
#include "PDFMergeModel.h"
#include "PDFMergeViewState.h"
#include "SourceRow.h"
#include "Symbols.h"
#include "ViewText.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

namespace qb {

namespace {

QWidget *emptyState(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch();
    auto *icon = new QLabel(box);
    icon->setPixmap(symbolPixmap(QStringLiteral("tray.and.arrow.down"), 30, Colors::secondary(), QFont::Light, 2.0));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text
        = makeLabel(localized(QStringLiteral("Chưa có file nào")), uiFont(12, QFont::Medium), Colors::secondary(), box);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

} // namespace

SourceListPane::SourceListPane(PDFMergeModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title block.
    auto *title = new QHBoxLayout;
    title->setContentsMargins(16, 40, 16, 12);
    title->setSpacing(10);
    title->addWidget(new IconTile(QStringLiteral("doc.on.doc.fill"), Colors::system(SystemColor::red), 34, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(makeLabel(localized(QStringLiteral("Hợp nhất PDF")), uiFont(15, QFont::Bold, FontDesign::rounded),
                                Colors::primary(), this));
    m_count = makeLabel(QString(), uiFont(11), Colors::secondary(), this);
    titles->addWidget(m_count);
    title->addLayout(titles);
    title->addStretch();
    layout->addLayout(title);

    // Action row.
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(14, 0, 14, 10);
    actions->setSpacing(8);
    m_add = new QPushButton(QIcon(symbolPixmap(QStringLiteral("plus"), 12, Qt::white, QFont::Normal, 2.0)),
                            localized(QStringLiteral("Thêm file")), this);
    m_add->setObjectName(QStringLiteral("prominent"));
    m_add->setToolTip(
        localized(QStringLiteral("Thêm file PDF hoặc thư mục (Ctrl+O) – cũng có thể kéo thả vào cửa sổ")));
    m_add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px 10px; }")
            .arg(Colors::accent().name()));
    connect(m_add, &QPushButton::clicked, &m_model, &PDFMergeModel::presentOpenPanel);
    actions->addWidget(m_add, 1);
    m_actions = new QToolButton(this);
    m_actions->setIcon(QIcon(symbolPixmap(QStringLiteral("ellipsis"), 14, Colors::primary(), QFont::Normal, 2.0)));
    m_actions->setAutoRaise(true);
    // A plain click opens the menu at once, as the button has no action of its own. The style
    // sheet below removes the arrow that Qt would draw for a button with a menu.
    m_actions->setPopupMode(QToolButton::InstantPopup);
    m_actions->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(m_actions);
    // The action is tied straight to the document, so the new order comes back to this pane
    // through the document's signals like any other change.
    menu->addAction(localized(QStringLiteral("Sắp xếp file theo tên")), &m_model.document(),
                    &PDFMergeDocument::sortSourcesByName);
    menu->addSeparator();
    menu->addAction(localized(QStringLiteral("Xoá tất cả")), &m_model, &PDFMergeModel::clearAll);
    m_actions->setMenu(menu);
    actions->addWidget(m_actions);
    layout->addLayout(actions);

    // Section header.
    auto *header = makeLabel(localized(QStringLiteral("FILE ĐẦU VÀO – kéo để đổi thứ tự")), uiFont(10, QFont::Bold),
                             Colors::tertiary(), this);
    QFont spaced = header->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    header->setFont(spaced);
    header->setContentsMargins(18, 0, 18, 4);
    layout->addWidget(header);

    // File list or empty state.
    m_stack = new QStackedWidget(this);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The selector reaches the viewport's child as well, so m_list lets the pane's background show
    // through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_list = new QWidget(scroll);
    m_list->setAcceptDrops(true);
    // m_list is a plain QWidget with no drop handlers of its own; the filter lets this pane answer
    // its drag events without a further subclass.
    m_list->installEventFilter(this);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(6, 3, 6, 3);
    m_rows->setSpacing(6);
    // The stretch stays the last item and pushes the rows to the top; rebuildRows inserts in front
    // of it.
    m_rows->addStretch();
    scroll->setWidget(m_list);
    m_stack->addWidget(scroll);
    // Added second, the empty state has index 1, the number refresh and showsEmptyState rely on.
    m_stack->addWidget(emptyState(m_stack));
    layout->addWidget(m_stack, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    footer->setSpacing(6);
    auto *drive = new QLabel(this);
    drive->setPixmap(symbolPixmap(QStringLiteral("externaldrive"), 10.5, Colors::secondary(), QFont::Normal, 2.0));
    footer->addWidget(drive);
    m_total = makeLabel(QString(), uiFont(10.5), Colors::secondary(), this);
    footer->addWidget(m_total, 1);
    layout->addLayout(footer);

    // A change in the list of sources needs new rows, while an edit elsewhere, which may alter how
    // much of a file is used, needs just new texts and a repaint.
    connect(&m_model.document(), &PDFMergeDocument::sourcesChanged, this, &SourceListPane::rebuildRows);
    connect(&m_model.document(), &PDFMergeDocument::edited, this, &SourceListPane::refresh);
    rebuildRows();
}

// Walks the layout, so the rows come in the order shown. The closing stretch has no widget, and
// the cast of its null pointer is null, which leaves it out.
QList<SourceRow *> SourceListPane::rows() const
{
    QList<SourceRow *> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto *row = qobject_cast<SourceRow *>(m_rows->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

QString SourceListPane::countLine() const
{
    return m_count->text();
}

QString SourceListPane::totalLine() const
{
    return m_total->text();
}

bool SourceListPane::showsEmptyState() const
{
    return m_stack->currentIndex() == 1;
}

void SourceListPane::rebuildRows()
{
    // A row may be the one whose click or menu removed its file: it goes once that event ends.
    for (SourceRow *row : rows()) {
        // Taking the row out of the layout at once keeps it out of rows() while its deletion is
        // pending. It is still a child of m_list until then, so it must be hidden too.
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Counting from 0 puts the new rows in source order ahead of the stretch.
    int at = 0;
    for (const MergeSource &s : m_model.document().sources())
        m_rows->insertWidget(at++, new SourceRow(m_model, s.id, m_list));
    refresh();
}

void SourceListPane::refresh()
{
    const bool empty = m_model.document().sources().isEmpty();
    m_stack->setCurrentIndex(empty ? 1 : 0);
    m_actions->setEnabled(!empty);
    m_count->setText(MergeViewState::sourceCountLine(m_model));
    m_total->setText(MergeViewState::totalSizeLine(m_model));
    // Rows read their texts from the model when painted, so a repaint is enough to bring them up
    // to date.
    for (SourceRow *row : rows())
        row->update();
}

void SourceListPane::moveRow(int from, int destination)
{
    // The destination is counted before the row is taken out, so both its own index and the next
    // one leave it in place: row 1 dropped before row 1 or row 2 stays put. The range check also
    // stops the -1 that a drop with an unknown id produces.
    if (from < 0 || from >= m_model.document().sources().size() || destination == from || destination == from + 1)
        return;
    m_model.document().moveSources({from}, destination);
}

// A row's middle line decides the side. With rows 58 high, a top margin of 3 and gaps of 6, the
// first two centres lie at 31 and 95: y = 30 gives 0, y = 31 gives 1 and y = 95 gives 2. Without
// rows the answer is 0. The y must be in m_list's coordinates, as the drop event delivers it.
int SourceListPane::destinationAt(int y) const
{
    const QList<SourceRow *> list = rows();
    for (int i = 0; i < list.size(); ++i)
        if (y < list[i]->geometry().center().y())
            return i;
    return int(list.size());
}

bool SourceListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list)
        return QWidget::eventFilter(watched, event);
    const auto format = QString::fromLatin1(SourceRow::dragFormat);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. Both need
        // an answer: Qt sends moves and the drop only to a widget that accepted the drag.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasFormat(format))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasFormat(format))
            return false;
        // The payload is the text form of the id that SourceRow wrote when the drag began. An id
        // that matches no source leaves from at -1.
        const QUuid id(drop->mimeData()->data(format));
        const QList<MergeSource> &sources = m_model.document().sources();
        int from = -1;
        for (int i = 0; i < sources.size(); ++i)
            if (sources[i].id == id)
                from = i;
        drop->acceptProposedAction();
        const int destination = destinationAt(drop->position().toPoint().y());
        // The drop arrives while the dragged row is still inside QDrag::exec, and a move rebuilds
        // the rows. Queuing lets this handler finish first. The destination is worked out
        // beforehand, from the rows as the user saw them, and moveRow checks the source index
        // again when it runs.
        QMetaObject::invokeMethod(
            this, [this, from, destination] { moveRow(from, destination); }, Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}

} // namespace qb

#include "moc_SourceListPane.cpp"
