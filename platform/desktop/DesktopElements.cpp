/*
 * Answers questions about other programs' elements through the installed back end, or through a
 * fallback that finds nothing and tells why. The back end is held as a bare pointer and never
 * deleted here, so it must outlive its installation. The focus question is built on top: active
 * window, then its pid, then focusedElementOf.
 */
#include "DesktopElements.h"

#include "Loc.h"
#include "WindowList.h"

namespace qb {

QString noDesktopBackEnd()
{
    return localized(QStringLiteral("Không có bộ đọc giao diện chương trình khác trong phiên này"));
}

namespace {

class NoElements final : public DesktopElements
{
public:
    QString unavailableReason() const override { return noDesktopBackEnd(); }
    AXElementRef application(qint64, std::chrono::milliseconds) override { return nullptr; }
    AXElementRef elementAt(QPoint, std::chrono::milliseconds) override { return nullptr; }
    AXElementRef focusedElementOf(qint64, std::chrono::milliseconds) override { return nullptr; }
    DesktopResult<bool> typingFocused(qint64, std::chrono::milliseconds) override
    {
        return DesktopError{noDesktopBackEnd()};
    }
};

DesktopElements *g_elements = nullptr;

} // namespace

AXElementRef DesktopElements::focusedElement(std::chrono::milliseconds timeout)
{
    WindowList &windows = windowList();
    // Id 0 means no active window and skips the lookup.
    const DesktopWindowId active = windows.activeWindow();
    const std::optional<DesktopWindow> window = active ? windows.windowWithId(active) : std::nullopt;
    // The window may have closed since the line above, or carry no usable pid; both give null
    // without asking the back end.
    return window && window->pid > 0 ? focusedElementOf(window->pid, timeout) : nullptr;
}

DesktopElements &desktopElements()
{
    static NoElements none;
    return g_elements ? *g_elements : none;
}

void setDesktopElements(DesktopElements *elements)
{
    g_elements = elements;
}

} // namespace qb
