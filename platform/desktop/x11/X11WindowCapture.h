#pragma once

#include "WindowCapture.h"
#include "X11Display.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <chrono>

namespace qb {

// Window images through the Composite extension: each window is redirected once, so its own
// pixmap holds its content also while covered, and read with XGetImage. A window that cannot be
// read (minimized, unmapped) answers with its last image. Right after its redirection a covered
// window's pixmap is black where it was covered until the program paints it again, so the first
// reading waits until its paints (Damage reports) have covered the whole window, up to
// kFirstPaintWait (a busy program takes its time; readings run off the GUI thread); not under a
// compositing manager, whose redirection of the window's frame keeps the whole window. What is
// kept of windows that closed is let go whenever a new window is taken on, so it stays as small
// as the windows open.
class X11WindowCapture final : public WindowCapture
{
public:
    // None when the server lacks Composite; `reason` then says so.
    static std::unique_ptr<X11WindowCapture> open(std::unique_ptr<X11Display> display, QString *reason);
    ~X11WindowCapture() override;

    static constexpr std::chrono::milliseconds kFirstPaintWait{1000};
    static constexpr std::chrono::milliseconds kPaintQuiet{40}; // no paint for this long: done

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    std::optional<QImage> capture(DesktopWindowId window, int maxSide) override;

    // The windows whose last image is kept.
    QList<DesktopWindowId> keptWindows() const;

private:
    X11WindowCapture(std::unique_ptr<X11Display> display, int damageEvent);
    bool redirect(XWindow window);
    void forgetClosedWindows();
    void forget(XWindow window);
    unsigned long windowPixmap(XWindow window);
    void waitForPaint(XWindow window, unsigned long damage);
    bool compositingManagerRuns();
    std::optional<QImage> read(XWindow window);
    std::optional<QImage> lastImage(XWindow window) const;

    mutable QMutex m_lock;
    std::unique_ptr<X11Display> m_display;
    int m_damageEvent; // the Damage extension's first event; -1 without it
    unsigned long m_compositingSelection = 0; // the _NET_WM_CM_Sn atom, once asked for
    QSet<XWindow> m_redirected;
    QHash<XWindow, QImage> m_last;
};

} // namespace qb
