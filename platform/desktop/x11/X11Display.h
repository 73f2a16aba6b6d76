#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "X11Types.h"

namespace qb {

// One connection of ours to the X server, with its atoms. Each service has its own, so a slow
// reply for one never holds up another, and none shares Qt's.
class X11Display final
{
public:
    // None when the server cannot be reached; `error` then names the display asked for.
    static std::unique_ptr<X11Display> open(QString *error = nullptr);
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    Display *get() const { return m_display; }
    XWindow root() const;
    XAtom atom(const char *name);

    // Whether the connection broke (the server went away). Calls on it then return at once with
    // nothing, on whichever thread they come; the one that met the break goes on as well.
    bool isLost() const { return m_lost; }
    // Runs `onLost` on the GUI thread once, when the first of our connections breaks. Xlib's own
    // answer to a broken connection is exit() on the thread that met it, while the others still
    // run: the owner ends the program in order instead.
    static void setLostHandler(std::function<void()> onLost);
    // Treats a break of Qt's own connection as one of ours: Qt's handler would exit() on
    // whichever thread met it; Qt's event loop then ends the program on the GUI thread.
    static void watchQtDisplay(Display *display);

private:
    explicit X11Display(Display *display);
    static void connectionLost(Display *display, void *self);

    Display *m_display;
    std::atomic<bool> m_lost{false};
    QHash<QByteArray, XAtom> m_atoms;
};

// While one lives, X errors caused on this thread by calls on `display` are recorded here instead
// of going to Xlib's default handler, which ends the process. Errors on our other connections
// are dropped; those of other connections go to the handler that was there before.
class X11ErrorTrap final
{
public:
    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits for the server to answer everything sent so far; the first error code, 0 for none.
    int sync();

    // For the error handler.
    static X11ErrorTrap *current();
    X11ErrorTrap *outer() const { return m_outer; }
    Display *display() const { return m_display; }
    void record(int code)
    {
        if (m_error == 0)
            m_error = code;
    }

private:
    Display *m_display;
    X11ErrorTrap *m_outer;
    int m_error = 0;
};

} // namespace qb
