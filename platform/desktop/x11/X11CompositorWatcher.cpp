/*
 * Tracks whether a compositing manager runs by watching who owns its X selection. The constructor
 * subscribes on the event thread and reads the owner once; later notifications lead back to
 * readOwner, which asks the server again instead of trusting the event's contents.
 */
#include "X11CompositorWatcher.h"

#include "Localized.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace qb {

std::unique_ptr<X11CompositorWatcher> X11CompositorWatcher::open(std::unique_ptr<X11Display> display, QString *reason)
{
    // XFixes events are numbered from a base the server assigns at run time, so it is kept for
    // handle to compare against.
    int event = 0;
    int error = 0;
    if (!display || !XFixesQueryExtension(display->get(), &event, &error)) {
        if (reason)
            *reason = localized(QStringLiteral(
                "Máy chủ X không có phần mở rộng XFixes nên không biết có trình tổng hợp hình hay không."));
        return nullptr;
    }
    return std::unique_ptr<X11CompositorWatcher>(new X11CompositorWatcher(std::move(display), event));
}

X11CompositorWatcher::X11CompositorWatcher(std::unique_ptr<X11Display> display, int fixesEvent)
    : CompositorWatcher(false)
    , m_fixesEvent(fixesEvent)
{
    // The selection is per screen: default screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display->get()));
    m_selection = display->atom(name.constData());
    m_thread = std::make_unique<X11EventThread>(QStringLiteral("x11.compositor"), std::move(display),
                                                [this](XEvent &event) { handle(event); });
    // Listening starts before the owner is read, so an owner that comes in between is not missed.
    m_thread->run([this] {
        X11Display &display = m_thread->display();
        // Three cases are needed: a new owner, the owner's window destroyed, and the owner's
        // connection closed.
        XFixesSelectSelectionInput(display.get(), display.root(), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                       | XFixesSelectionClientCloseNotifyMask);
        readOwner();
    });
}

X11CompositorWatcher::~X11CompositorWatcher()
{
    // Stopped first, since its callback uses this object's members.
    m_thread->stop();
}

void X11CompositorWatcher::readOwner()
{
    X11Display &display = m_thread->display();
    setCompositing(XGetSelectionOwner(display.get(), m_selection) != None);
}

void X11CompositorWatcher::handle(XEvent &event)
{
    if (event.type != m_fixesEvent + XFixesSelectionNotify)
        return;
    const auto &notify = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
    if (notify.selection == m_selection)
        readOwner();
}

} // namespace qb

#include "moc_X11CompositorWatcher.cpp"
