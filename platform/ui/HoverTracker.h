#pragma once

#include <QObject>

namespace qb {

// Follows the pointer entering and leaving a widget: `hovered` turns true on enter and false
// on leave, and starts false whenever the widget is shown again.
class HoverTracker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverTracker)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY hoveredChanged)
public:
    // `target` is a widget or window; it receives Enter and Leave events.
    explicit HoverTracker(QObject *target);
    bool isHovered() const { return m_hovered; }

signals:
    void hoveredChanged(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    bool m_hovered = false;
};

} // namespace qb
