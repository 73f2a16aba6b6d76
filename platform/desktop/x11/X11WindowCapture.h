#pragma once

#include "WindowCapture.h"
#include "X11Display.h"

#include <QHash>
#include <QMutex>
#include <QSet>

namespace qb {

// Window images through the Composite extension: each window is redirected once, so its own
// pixmap holds its content also while covered, and read with XGetImage. A window that cannot be
// read (minimized, unmapped) answers with its last image.
class X11WindowCapture final : public WindowCapture
{
public:
    // None when the server lacks Composite; `reason` then says so.
    static std::unique_ptr<X11WindowCapture> open(std::unique_ptr<X11Display> display, QString *reason);
    ~X11WindowCapture() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    std::optional<QImage> capture(DesktopWindowId window, int maxSide) override;

private:
    explicit X11WindowCapture(std::unique_ptr<X11Display> display);
    std::optional<QImage> read(XWindow window);
    std::optional<QImage> lastImage(XWindow window) const;

    QMutex m_lock;
    std::unique_ptr<X11Display> m_display;
    QSet<XWindow> m_redirected;
    QHash<XWindow, QImage> m_last;
};

} // namespace qb
