#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <functional>

class QDrag;
class QMenu;

namespace qb {

// What one drag of files carries.
struct DragPayload {
    QList<QUrl> urls;
    QSet<QUuid> ids;
    bool move = false; // offered as a move to other programs
    bool operator==(const DragPayload &) const = default;
};

enum class DragOperation { none = 0, copy = 1, move = 2, generic = 4 };
Q_DECLARE_FLAGS(DragOperations, DragOperation)
Q_DECLARE_OPERATORS_FOR_FLAGS(DragOperations)

// A press becomes a drag once the pointer moved more than 4 points from where it went down.
bool dragThresholdExceeded(const QPointF &down, const QPointF &now);
// The stacked drag image: one 64 × 64 frame per file, the first centred on `pointer`, the next
// four each 4 further right and down, later ones on the fifth.
QList<QRectF> dragItemFrames(const QPointF &pointer, int count);
// Which file's icon item `index` shows: its own for the first five, the fifth's after that.
int dragIconIndex(int index);
// Inside the program a drop only copies; elsewhere a moving payload offers move and generic.
DragOperations dragOperationMask(bool destinationInsideProgram, bool move);

// An invisible region over a view that drags files out of the program and otherwise reports
// clicks, double clicks and the context-menu request.
//
// The drag object outlives the view: another program may ask for the dropped data after the
// drag has returned (X11 does, at drop time or later), when the view is often gone because the
// drop changed what it shows. The drag-ended action gets a copy of the payload and must not
// rely on the view either. The latest eight drags are kept until the platform is done with them.
class FileDragView final : public QWidget
{
    Q_OBJECT
public:
    using PayloadProvider = std::function<DragPayload()>;
    using ClickAction = std::function<void(Qt::KeyboardModifiers)>;
    using DragEndAction = std::function<void(const DragPayload &, Qt::DropAction)>;
    using MenuProvider = std::function<QMenu *()>;
    // Runs a prepared drag and gives the action the destination performed; tests replace it.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag, Qt::DropActions supported)>;

    explicit FileDragView(QWidget *parent = nullptr);
    ~FileDragView() override;

    void setPayloadProvider(PayloadProvider provider) { m_payloadProvider = std::move(provider); }
    void setOnClick(ClickAction action) { m_onClick = std::move(action); }
    void setOnDoubleClick(std::function<void()> action) { m_onDoubleClick = std::move(action); }
    void setOnDragEnded(DragEndAction action) { m_onDragEnded = std::move(action); }
    void setMenuProvider(MenuProvider provider) { m_menuProvider = std::move(provider); }
    static void setDragRunner(DragRunner runner);

    DragPayload currentPayload() const { return m_currentPayload; }
    bool isPressed() const { return m_down.has_value(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startDrag(const QPointF &pointer);

    PayloadProvider m_payloadProvider;
    ClickAction m_onClick;
    std::function<void()> m_onDoubleClick;
    DragEndAction m_onDragEnded;
    MenuProvider m_menuProvider;
    std::optional<QPointF> m_down; // in window coordinates
    int m_clickCount = 0;
    DragPayload m_currentPayload;
    QPointer<QDrag> m_running; // the drag whose exec has not returned yet
};

} // namespace qb
