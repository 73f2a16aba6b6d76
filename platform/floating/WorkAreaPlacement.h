#pragma once

#include <QObject>
#include <QRect>

class QWidget;

namespace qb {

// Opens a decorated window inside the available area (work area minus panels) of the screen
// under the pointer, at its wanted size shrunk to fit. The window manager's frame is known only
// once the window is mapped: until then the frame is allowed for as a guess, and when the real
// frame arrives and sticks out, the window is moved and shrunk once more.
class WorkAreaPlacement final : public QObject
{
    Q_OBJECT
public:
    // Owned by `window`; sizes and places it now.
    static void place(QWidget *window, QSize wanted);

    // Where the frame of a window goes in `area`: its client size `wanted` shrunk (not below
    // `minimum`) so the frame with `margins` fits, centred.
    static QRect frameFor(QSize wanted, QSize minimum, const QMargins &margins, const QRect &area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WorkAreaPlacement(QWidget *window, QSize wanted, QRect area);
    void fit(const QMargins &margins);

    QWidget *m_window;
    QSize m_wanted;
    QRect m_area;
};

} // namespace qb
