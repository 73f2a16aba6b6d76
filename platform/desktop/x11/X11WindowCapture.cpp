#include "X11WindowCapture.h"

#include "Localized.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace qb {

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
    return std::unique_ptr<X11WindowCapture>(new X11WindowCapture(std::move(display)));
}

X11WindowCapture::X11WindowCapture(std::unique_ptr<X11Display> display)
    : m_display(std::move(display))
{ }

X11WindowCapture::~X11WindowCapture() = default;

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

std::optional<QImage> X11WindowCapture::read(Window window)
{
    Display *display = m_display->get();
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        m_last.remove(window); // gone for good
        return std::nullopt;
    }
    if (attributes.map_state != IsViewable)
        return std::nullopt;
    if (!m_redirected.contains(window)) {
        // Automatic redirection: the server still draws the window on screen as before.
        XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
        if (trap.sync() != 0)
            return std::nullopt;
        m_redirected.insert(window);
    }
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
    if (trap.sync() != 0)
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
