#include "X11Display.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

#include <X11/Xlib.h>

namespace qb {
namespace {

QMutex registryLock;
QSet<Display *> ourDisplays;
QSet<Display *> watchedDisplays; // Qt's, for a broken connection only
XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousIOHandler = nullptr;
std::function<void()> lostHandler;
bool lostReported = false;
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

// Runs first on a broken connection, on the thread that met it. Qt's handler ends in Xlib's
// default, which exits there; for our connections and Qt's this one returns, and the
// connection's exit handler runs in place of exit().
int handleX11IOError(Display *display)
{
    {
        QMutexLocker lock(&registryLock);
        if (ourDisplays.contains(display) || watchedDisplays.contains(display))
            return 0;
    }
    return previousIOHandler ? previousIOHandler(display) : 0;
}

void installHandlers()
{
    if (!previousHandler) {
        previousHandler = XSetErrorHandler(handleX11Error);
        if (previousHandler == handleX11Error)
            previousHandler = nullptr;
    }
    if (!previousIOHandler) {
        previousIOHandler = XSetIOErrorHandler(handleX11IOError);
        if (previousIOHandler == handleX11IOError)
            previousIOHandler = nullptr;
    }
}

} // namespace

void X11Display::setLostHandler(std::function<void()> onLost)
{
    QMutexLocker lock(&registryLock);
    lostHandler = std::move(onLost);
    lostReported = false;
}

void X11Display::watchQtDisplay(Display *display)
{
    QMutexLocker lock(&registryLock);
    installHandlers();
    watchedDisplays.insert(display);
    XSetIOErrorExitHandler(display, &X11Display::connectionLost, nullptr);
}

// Called by Xlib after the I/O error handler, in place of its exit(). Returning leaves the
// connection marked broken: every later call on it returns at once.
void X11Display::connectionLost(Display *, void *self)
{
    if (self)
        static_cast<X11Display *>(self)->m_lost = true;
    QMutexLocker lock(&registryLock);
    if (lostReported || !lostHandler)
        return;
    lostReported = true;
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, lostHandler, Qt::QueuedConnection);
}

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
    installHandlers();
    ourDisplays.insert(display);
    return std::unique_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(Display *display)
    : m_display(display)
{
    XSetIOErrorExitHandler(m_display, &X11Display::connectionLost, this);
}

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
