/*
 * Wraps the search content in a frameless tool window and looks after its frame, focus and native
 * window. Frames are read from the store in bottom-left coordinates, flipped into Qt's for use,
 * and flipped back when saved. Moves and resizes meet in frameChanged(), which filters out the
 * panel's own placement before it schedules a save. An application-wide event filter turns presses
 * near the border into system resizes.
 */
#include "SearchPanel.h"

#include "DefaultsStore.h"
#include "FloatingWindow.h"
#include "PanelPlacement.h"
#include "Runtime.h"
#include "SearchPopupView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace qb {

namespace {

// Frames are stored with a bottom-left origin at the bottom of the primary screen.
qreal flipAxis()
{
    // A primary screen with top 0 and height 1080 gives 1080. Reading and saving must flip about
    // the same axis, or the panel would drift vertically.
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().top() + primary->geometry().height() : 0;
}

} // namespace

SearchPanel::SearchPanel(QWidget *content, DefaultsStore &store, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_store(store)
{
    // The content fills a rounded shape, so the window's corners must be able to stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    (new FloatingWindow(this, WindowRole::utility))
        ->setShape(FloatingWindow::roundedRect(0, SearchPopupView::kCornerRadius));
    setMinimumSize(PanelPlacement::kMinimumSize.toSize());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Only the size is used here; positionOnScreen() works out the position from the screens and
    // pointer of the moment.
    const std::optional<QRect> saved = savedFrame(store);
    resize(saved ? saved->size() : PanelPlacement::kDefaultSize.toSize());
    // Installed on the application because mouse presses go to the child widgets, not to the panel
    // that contains them.
    qApp->installEventFilter(this);
}

SearchPanel::~SearchPanel() = default;

std::optional<QRect> SearchPanel::savedFrame(const DefaultsStore &store)
{
    const std::optional<QRectF> frame = PanelPlacement::acceptedFrame(store.stringIfPresent(frameKey));
    if (!frame)
        return std::nullopt;
    return PanelPlacement::flippedRect(*frame, flipAxis()).toRect();
}

void SearchPanel::positionOnScreen()
{
    const qreal axis = flipAxis();
    QList<PanelPlacement::Screen> screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (const QScreen *screen : all)
        screens.append({PanelPlacement::flippedRect(screen->geometry(), axis),
                        PanelPlacement::flippedRect(screen->availableGeometry(), axis)});
    // This is an index into the list just built, so both must keep the order of
    // QGuiApplication::screens(); without a primary screen it is -1.
    const int primary = int(all.indexOf(QGuiApplication::primaryScreen()));
    const std::optional<QRectF> remembered = PanelPlacement::acceptedFrame(m_store.stringIfPresent(frameKey));
    const std::optional<QRectF> frame
        = PanelPlacement::place(screens, primary, PanelPlacement::flippedPoint(QCursor::pos(), axis), remembered);
    if (!frame)
        return;
    // On a visible panel setGeometry() delivers move and resize events before it returns, and the
    // flag keeps them from being saved. m_placedFrame covers events that arrive after the flag is
    // cleared but still report the placed geometry.
    m_positioning = true;
    m_placedFrame = PanelPlacement::flippedRect(*frame, axis).toRect();
    setGeometry(m_placedFrame);
    m_positioning = false;
}

void SearchPanel::setAcceptsFocus(bool accepts)
{
    m_acceptsFocus = accepts;
    setAttribute(Qt::WA_ShowWithoutActivating, !accepts);
    // With a native window the flag goes straight to it, because QWidget::setWindowFlag() would
    // hide a visible panel. Without one the flag is kept on the widget for the window made later.
    if (QWindow *handle = windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void SearchPanel::keyPressEvent(QKeyEvent *event)
{
    // Escape is accepted even when no onCancel is set.
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimizing; the panel has not been
    // hidden by the program, so its window is kept.
    if (event->spontaneous())
        return;
    // On a later turn: the hide may come from this window's own key event (Escape), which must
    // not lose its window while it is handled.
    QMetaObject::invokeMethod(this, &SearchPanel::releaseWindowIfHidden, Qt::QueuedConnection);
}

void SearchPanel::releaseWindowIfHidden()
{
    // The panel may have been shown again before this queued call runs, so visibility is checked
    // anew. The created attribute skips a widget that has no native window to destroy.
    if (!isVisible() && testAttribute(Qt::WA_WState_Created))
        destroy();
}

void SearchPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    frameChanged();
}

void SearchPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    frameChanged();
}

// Only the user's moves and resizes of the shown panel are remembered.
void SearchPanel::frameChanged()
{
    if (m_positioning || !isVisible() || geometry() == m_placedFrame)
        return;
    m_saveTask.start(scheduler(), kSaveDelay, this, [this] { saveFrame(); });
}

void SearchPanel::saveFrame()
{
    // A panel hidden during the delay keeps the frame saved before.
    if (!isVisible())
        return;
    m_store.setString(frameKey, PanelPlacement::rectText(PanelPlacement::flippedRect(QRectF(geometry()), flipAxis())));
}

Qt::Edges SearchPanel::edgesAt(const QPoint &globalPos) const
{
    // Sides are tested separately, so a press near a corner yields two edges and resizes both
    // ways. With left 100 and width 500, right() is 599: x from 100 to 104 grips the left edge and
    // 595 to 599 the right, five pixels on either side.
    const QRect frame = geometry();
    Qt::Edges edges;
    if (globalPos.x() - frame.left() < kEdgeGrip)
        edges |= Qt::LeftEdge;
    if (frame.right() - globalPos.x() < kEdgeGrip)
        edges |= Qt::RightEdge;
    if (globalPos.y() - frame.top() < kEdgeGrip)
        edges |= Qt::TopEdge;
    if (frame.bottom() - globalPos.y() < kEdgeGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

// The content covers the whole panel, so presses on its outer few pixels resize the panel
// before any control sees them.
bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events for the whole application, including objects that are not widgets, so
    // the type test must come before the cast. The window() test leaves presses in other windows
    // alone.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = edgesAt(press->globalPosition().toPoint());
        if (press->button() == Qt::LeftButton && edges && windowHandle()) {
            windowHandle()->startSystemResize(edges);
            // Swallowing the press keeps the control under the pointer from reacting to the start
            // of a resize.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qb

#include "moc_SearchPanel.cpp"
