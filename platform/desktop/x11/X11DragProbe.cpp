/*
 * Tells whether a drag is under way in the X session and which files it carries. A reader's first
 * call starts the listening; from then on handle() runs on the event thread, turns changes of the
 * selection's owner into the state under m_lock, and asks a new owner for its URLs. The reply
 * comes later as an event of its own, so a reader can see a drag whose URLs are still empty.
 */
#include "X11DragProbe.h"

#include "Localized.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

namespace qb {

std::unique_ptr<X11DragProbe> X11DragProbe::open(std::unique_ptr<X11Display> display, QString *reason)
{
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(display->get(), &event, &error)) {
        *reason
            = localized(QStringLiteral("Máy chủ X không có phần mở rộng XFixes nên không nhận ra được thao tác kéo."));
        return nullptr;
    }
    return std::unique_ptr<X11DragProbe>(new X11DragProbe(std::move(display), event));
}

X11DragProbe::X11DragProbe(std::unique_ptr<X11Display> display, int fixesEvent)
    : m_fixesEvent(fixesEvent)
{
    m_thread = std::make_unique<X11EventThread>(QStringLiteral("x11.drag"), std::move(display),
                                                [this](XEvent &event) { handle(event); });
}

// With requests stamped 5000 and then 5400, the late reply stamped 5000 no longer matches and is
// dropped. A wait of exactly 1000 ms still counts, 1001 does not.
bool X11DragProbe::keepsAnswer(bool dragging, quint64 requested, quint64 answered, qint64 waitedMs)
{
    return dragging && answered == requested && waitedMs <= kUrlTimeoutMs;
}

X11DragProbe::~X11DragProbe()
{
    m_thread->stop();
}

void X11DragProbe::startListening()
{
    {
        // The lock ends before run(), because the task takes it on the event thread while this
        // thread waits: holding it here would block both.
        QMutexLocker lock(&m_lock);
        if (m_listening)
            return;
        m_listening = true;
    }
    m_thread->run([this] {
        X11Display &display = m_thread->display();
        m_requestor = XCreateSimpleWindow(display.get(), display.root(), -10, -10, 1, 1, 0, 0, 0);
        // Changes are selected before the owner is asked for, so a drag that starts in between
        // still arrives as an event. A drag already under way sets m_dragging but is not counted,
        // nor are its URLs requested.
        XFixesSelectSelectionInput(display.get(), display.root(), display.atom("XdndSelection"),
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                       | XFixesSelectionClientCloseNotifyMask);
        const bool owned = XGetSelectionOwner(display.get(), display.atom("XdndSelection")) != None;
        QMutexLocker lock(&m_lock);
        m_dragging = owned;
    });
}

quint64 X11DragProbe::changeCount()
{
    startListening();
    QMutexLocker lock(&m_lock);
    return m_changeCount;
}

bool X11DragProbe::dragInProgress()
{
    startListening();
    QMutexLocker lock(&m_lock);
    return m_dragging;
}

QList<QUrl> X11DragProbe::fileUrls()
{
    startListening();
    QMutexLocker lock(&m_lock);
    return m_dragging ? m_urls : QList<QUrl>{};
}

void X11DragProbe::handle(XEvent &event)
{
    X11Display &display = m_thread->display();
    if (event.type == m_fixesEvent + XFixesSelectionNotify) {
        const auto &notify = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
        // An owner of None, a destroyed owner window and a closed client each end the drag.
        const bool started = notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != None;
        {
            QMutexLocker lock(&m_lock);
            if (started) {
                ++m_changeCount;
                m_requestTime = notify.selection_timestamp;
                m_requestedAt.start();
            }
            m_dragging = started;
            m_urls.clear();
        }
        if (started)
            XConvertSelection(display.get(), display.atom("XdndSelection"), display.atom("text/uri-list"),
                              display.atom("QB_DRAGGED_URLS"), m_requestor, notify.selection_timestamp);
        return;
    }
    // A property of None means that the owner refused the conversion; the URLs then stay empty.
    if (event.type == SelectionNotify && event.xselection.requestor == m_requestor
        && event.xselection.property != None) {
        // The reply of a drag that has already ended is read and dropped, so the property goes.
        const QList<QUrl> urls = fileUrlsFromUriList([&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char *data = nullptr;
            QByteArray body;
            // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB. True deletes the
            // property once it is read to its end. Only format 8 is taken, where count is a number
            // of bytes; otherwise the body stays empty.
            if (XGetWindowProperty(display.get(), m_requestor, event.xselection.property, 0, 1 << 20, True,
                                   AnyPropertyType, &type, &format, &count, &after, &data)
                    == Success
                && data && format == 8)
                body = QByteArray(reinterpret_cast<const char *>(data), int(count));
            if (data)
                XFree(data);
            return body;
        }());
        QMutexLocker lock(&m_lock);
        if (keepsAnswer(m_dragging, m_requestTime, event.xselection.time, m_requestedAt.elapsed()))
            m_urls = urls;
    }
}

} // namespace qb
