#include "X11WindowCapture.h"

#include "Localized.h"

#include <QDeadlineTimer>
#include <QRegion>

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

namespace qb {

namespace {

QRegion fetchRegion(Display *display, XserverRegion region)
{
    int count = 0;
    XRectangle *rectangles = XFixesFetchRegion(display, region, &count);
    QRegion result;
    for (int i = 0; i < count; ++i)
        result += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    if (rectangles)
        XFree(rectangles);
    return result;
}

} // namespace

std::unique_ptr<X11WindowCapture> X11WindowCapture::open(std::unique_ptr<X11Display> display, QString *reason)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 2;
    if (!XCompositeQueryExtension(display->get(), &event, &error)
        || !XCompositeQueryVersion(display->get(), &major, &minor) || (major == 0 && minor < 2)) {
        *reason = localized(QStringLiteral("Máy chủ X không có phần mở rộng Composite nên không chụp được cửa sổ."));
        return nullptr;
    }
    int damageEvent = -1;
    int damageError = 0;
    if (!XDamageQueryExtension(display->get(), &damageEvent, &damageError))
        damageEvent = -1; // first images of covered windows may show black parts
    return std::unique_ptr<X11WindowCapture>(new X11WindowCapture(std::move(display), damageEvent));
}

X11WindowCapture::X11WindowCapture(std::unique_ptr<X11Display> display, int damageEvent)
    : m_display(std::move(display))
    , m_damageEvent(damageEvent)
{ }

// Redirects the window and waits until its program has painted it into its new pixmap.
bool X11WindowCapture::redirect(Window window)
{
    forgetClosedWindows();
    Display *display = m_display->get();
    X11ErrorTrap trap(display);
    // Under a compositing manager the window's frame is redirected already: the new pixmap starts
    // as a copy of the whole window, covered parts included, and waiting for a paint only delays
    // the first picture.
    const bool wholeFromStart = compositingManagerRuns();
    const Damage damage
        = m_damageEvent >= 0 && !wholeFromStart ? XDamageCreate(display, window, XDamageReportNonEmpty) : 0;
    // Automatic redirection: the server still draws the window on screen as before.
    XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
    if (trap.sync() != 0) {
        if (damage)
            XDamageDestroy(display, damage);
        return false;
    }
    if (damage) {
        waitForPaint(window, damage);
        XDamageDestroy(display, damage);
        XSync(display, False);
        XEvent stale; // reports of this damage still queued are of no use any more
        while (XCheckTypedEvent(display, m_damageEvent + XDamageNotify, &stale)) { }
    }
    m_redirected.insert(window);
    return true;
}

bool X11WindowCapture::compositingManagerRuns()
{
    Display *display = m_display->get();
    if (m_compositingSelection == None) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        m_compositingSelection = XInternAtom(display, name.constData(), False);
    }
    return XGetSelectionOwner(display, m_compositingSelection) != None;
}

// The covered parts of a new pixmap stay empty until the program paints them, which it does when
// told they are exposed. A busy program paints in pieces with pauses between them, so the wait
// ends only once the paints together cover the whole window and then stop for a moment, or at
// the latest after kFirstPaintWait. A window with a background is covered at once by the clearing
// itself, as the server paints that background.
void X11WindowCapture::waitForPaint(Window window, Damage damage)
{
    Display *display = m_display->get();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    QRegion unpainted(0, 0, attributes.width, attributes.height);
    const XserverRegion parts = XFixesCreateRegion(display, nullptr, 0);
    XClearArea(display, window, 0, 0, 0, 0, True);
    XFlush(display);
    const QDeadlineTimer deadline(kFirstPaintWait);
    std::optional<QDeadlineTimer> quiet;
    while (!deadline.hasExpired() && !(unpainted.isEmpty() && quiet && quiet->hasExpired())) {
        XEvent event;
        while (XCheckTypedEvent(display, m_damageEvent + XDamageNotify, &event)) {
            if (reinterpret_cast<XDamageNotifyEvent &>(event).drawable != window)
                continue;
            XDamageSubtract(display, damage, None, parts);
            unpainted -= fetchRegion(display, parts);
            quiet = QDeadlineTimer(kPaintQuiet);
        }
        // The last look for a report flushed the requests and read the connection; a flush here
        // could read a report into Xlib's queue, where poll() never sees it.
        const bool waitingForQuiet = unpainted.isEmpty() && quiet;
        const qint64 wait
            = waitingForQuiet ? std::min(quiet->remainingTime(), deadline.remainingTime()) : deadline.remainingTime();
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(std::max<qint64>(1, wait)));
    }
    XFixesDestroyRegion(display, parts);
}

X11WindowCapture::~X11WindowCapture() = default;

// A window that closed without being asked for again would otherwise keep its image for good.
// Only redirected windows have one kept.
void X11WindowCapture::forgetClosedWindows()
{
    Display *display = m_display->get();
    X11ErrorTrap trap(display);
    for (const Window window : QSet<Window>(m_redirected)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            forget(window);
    }
}

void X11WindowCapture::forget(Window window)
{
    m_redirected.remove(window);
    m_last.remove(window);
}

QList<DesktopWindowId> X11WindowCapture::keptWindows() const
{
    QMutexLocker lock(&m_lock);
    QList<DesktopWindowId> windows;
    for (auto it = m_last.keyBegin(); it != m_last.keyEnd(); ++it)
        windows.append(DesktopWindowId(*it));
    return windows;
}

std::optional<QImage> X11WindowCapture::capture(DesktopWindowId id, int maxSide)
{
    QMutexLocker lock(&m_lock);
    const Window window = Window(id);
    std::optional<QImage> image = read(window);
    if (!image)
        return lastImage(window);
    const QImage scaled
        = image->scaled(thumbnailSize(image->size(), maxSide), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_last.insert(window, scaled);
    return scaled;
}

std::optional<QImage> X11WindowCapture::lastImage(Window window) const
{
    const auto it = m_last.constFind(window);
    return it == m_last.cend() ? std::nullopt : std::optional<QImage>(*it);
}

// The window's own pixmap, redirecting it first when it is new; None when it cannot be had.
Pixmap X11WindowCapture::windowPixmap(Window window)
{
    Display *display = m_display->get();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_redirected.contains(window) && !redirect(window))
            return None;
        X11ErrorTrap trap(display);
        const Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
        if (trap.sync() == 0)
            return pixmap;
        // A window of ours that went out of view just now keeps its last picture.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return None;
        // The X server gives a closed window's id to new windows: this one was never redirected,
        // and what is kept under its id is of another window.
        forget(window);
    }
    return None;
}

std::optional<QImage> X11WindowCapture::read(Window window)
{
    Display *display = m_display->get();
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        forget(window); // gone for good
        return std::nullopt;
    }
    if (attributes.map_state != IsViewable)
        return std::nullopt;
    const Pixmap pixmap = windowPixmap(window);
    if (pixmap == None)
        return std::nullopt;
    XImage *ximage
        = XGetImage(display, pixmap, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    const bool failed = trap.sync() != 0 || !ximage;
    XFreePixmap(display, pixmap);
    if (failed) {
        if (ximage)
            XDestroyImage(ximage);
        return std::nullopt;
    }
    std::optional<QImage> result;
    if (ximage->bits_per_pixel == 32) {
        const QImage::Format format
            = attributes.depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        result = QImage(reinterpret_cast<const uchar *>(ximage->data), ximage->width, ximage->height,
                        ximage->bytes_per_line, format)
                     .copy();
    }
    XDestroyImage(ximage);
    return result;
}

} // namespace qb
