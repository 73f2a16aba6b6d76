#pragma once

#include "X11EventThread.h"

#include <QSet>
#include <atomic>
#include <memory>

namespace qb {

// Counts the changes the window manager and the programs announce that alter the window list:
// the root's client lists, frames moved, mapped or gone, and the listed windows' titles, states,
// types and frame extents. A list read at one count stays true until the count moves, so it is
// read again only then, not on every question. Its own connection and thread.
class X11WindowWatch final
{
public:
    explicit X11WindowWatch(std::unique_ptr<X11Display> display);
    ~X11WindowWatch();

    quint64 changes() const { return m_changes.load(); }
    // Follows these programs' windows from now on (those already followed stay followed).
    void follow(const QList<XWindow> &clients);
    // Counts every change the server made before this call (one round trip on the thread).
    void catchUp();

private:
    void handle(XEvent &event);

    std::atomic<quint64> m_changes{0};
    QList<XAtom> m_rootProperties; // set before the thread starts, read on it
    QList<XAtom> m_clientProperties;
    QSet<XWindow> m_followed; // the thread's own
    std::unique_ptr<X11EventThread> m_thread;
};

} // namespace qb
