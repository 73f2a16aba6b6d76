#pragma once

#include "DragProbe.h"
#include "X11EventThread.h"

#include <QElapsedTimer>
#include <QMutex>

namespace qb {

// Follows the owner of the drag-and-drop selection (XdndSelection) through XFixes: a new owner
// means a program started a drag. The dragged URLs are asked for (text/uri-list) as soon as a drag
// starts, on the probe's own thread, and kept for readers.
class X11DragProbe final : public DragProbe
{
public:
    static std::unique_ptr<X11DragProbe> open(std::unique_ptr<X11Display> display, QString *reason);
    ~X11DragProbe() override;

    DesktopAvailability availability() const override { return DesktopAvailability::yes(); }
    quint64 changeCount() override;
    bool dragInProgress() override;
    QList<QUrl> fileUrls() override;

    // The dragged URLs are waited for this long; a later answer is dropped, so a slow program
    // cannot open the ring long after the gesture.
    static constexpr qint64 kUrlTimeoutMs = 1000;
    // Whether an answer is kept: only the current drag's own request (the same time stamp),
    // answered in time. An answer to an earlier drag never names the files of the next one.
    static bool keepsAnswer(bool dragging, quint64 requested, quint64 answered, qint64 waitedMs);

private:
    X11DragProbe(std::unique_ptr<X11Display> display, int fixesEvent);
    void startListening();
    void handle(XEvent &event);

    int m_fixesEvent;
    XWindow m_requestor = 0;
    QMutex m_lock;
    bool m_listening = false;
    quint64 m_changeCount = 0;
    bool m_dragging = false;
    quint64 m_requestTime = 0; // the X time stamp the current drag's URLs were asked with
    QElapsedTimer m_requestedAt;
    QList<QUrl> m_urls;
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
