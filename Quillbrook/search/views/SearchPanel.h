#pragma once

#include "Scheduler.h"

#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

namespace qb {

class DefaultsStore;

// The floating window of quick search: frameless, above other windows, resizable from its edges,
// at least 520 × 340. It opens on the screen under the pointer where the user last left it
// ("qs.panelFrame", saved after the user moves or resizes it, never when the panel places itself),
// and takes the keyboard only when told to (`setAcceptsFocus`): shown for typing in the file
// manager, it leaves the keyboard there. Escape that no control used runs `onCancel`. Hidden, it
// gives back its native window and the image it paints into; the widgets stay, and the next show
// makes a new window for them.
class SearchPanel final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("qs.panelFrame");
    // Saves wait this long after the last move or resize, so a drag writes once.
    static constexpr Seconds kSaveDelay = 300ms;
    static constexpr int kEdgeGrip = 5;

    SearchPanel(QWidget *content, DefaultsStore &store, QWidget *parent = nullptr);
    ~SearchPanel() override;

    std::function<void()> onCancel;

    // The remembered frame in Qt's coordinates, or nothing when there is none or it is too small.
    static std::optional<QRect> savedFrame(const DefaultsStore &store);
    void positionOnScreen();
    void setAcceptsFocus(bool accepts);
    bool acceptsFocus() const { return m_acceptsFocus; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseWindowIfHidden();
    void frameChanged();
    void saveFrame();
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    DefaultsStore &m_store;
    bool m_positioning = false;
    bool m_acceptsFocus = true;
    QRect m_placedFrame;
    ScheduledTask m_saveTask;
};

} // namespace qb
