#include "X11Display.h"

#include <QMutex>
#include <QSet>

#include <X11/Xlib.h>

namespace qb {
namespace {

QMutex registryLock;
QSet<Display *> ourDisplays;
XErrorHandler previousHandler = nullptr;
thread_local X11ErrorTrap *currentTrap = nullptr;

bool isOurs(Display *display)
{
    QMutexLocker lock(&registryLock);
    return ourDisplays.contains(display);
}

int handleX11Error(Display *display, XErrorEvent *event)
{
    for (X11ErrorTrap *trap = X11ErrorTrap::current(); trap; trap = trap->outer())
        if (trap->display() == display) {
            trap->record(event->error_code);
            return 0;
        }
    // A window of another program went away between two of our calls: expected, not fatal.
    if (isOurs(display))
        return 0;
    return previousHandler ? previousHandler(display, event) : 0;
}

} // namespace

X11ErrorTrap *X11ErrorTrap::current()
{
    return currentTrap;
}

XWindow X11Display::root() const
{
    return DefaultRootWindow(m_display);
}

std::unique_ptr<X11Display> X11Display::open(QString *error)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        if (error)
            *error = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        return nullptr;
    }
    QMutexLocker lock(&registryLock);
    if (ourDisplays.isEmpty() && !previousHandler) {
        previousHandler = XSetErrorHandler(handleX11Error);
        if (previousHandler == handleX11Error)
            previousHandler = nullptr;
    }
    ourDisplays.insert(display);
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(Display *display)
    : m_display(display)
{ }

X11Display::~X11Display()
{
    {
        QMutexLocker lock(&registryLock);
        ourDisplays.remove(m_display);
    }
    XCloseDisplay(m_display);
}

Atom X11Display::atom(const char *name)
{
    const QByteArray key(name);
    auto it = m_atoms.constFind(key);
    if (it != m_atoms.cend())
        return *it;
    const Atom atom = XInternAtom(m_display, name, False);
    m_atoms.insert(key, atom);
    return atom;
}

X11ErrorTrap::X11ErrorTrap(Display *display)
    : m_display(display)
    , m_outer(currentTrap)
{
    // Errors of requests sent before the trap belong to no one here.
    XSync(display, False);
    m_error = 0;
    currentTrap = this;
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    currentTrap = m_outer;
}

int X11ErrorTrap::sync()
{
    XSync(m_display, False);
    return m_error;
}

} // namespace qb
