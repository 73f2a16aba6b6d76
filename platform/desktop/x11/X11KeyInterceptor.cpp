#include "X11KeyInterceptor.h"

#include "DesktopTexts.h"
#include "X11Keys.h"

#include <QKeySequence>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace qb {

X11KeyInterceptor::X11KeyInterceptor(std::unique_ptr<X11Display> display)
    : m_thread(std::make_unique<X11EventThread>(QStringLiteral("x11.keys"), std::move(display),
                                                [this](XEvent &event) { handle(event); }))
{ }

X11KeyInterceptor::~X11KeyInterceptor()
{
    release();
    m_thread.reset();
}

DesktopResult<void> X11KeyInterceptor::intercept(DesktopWindowId window, const QList<KeyChord> &keys, Decide decide)
{
    DesktopResult<void> result;
    m_thread->run([&] {
        ungrab();
        {
            QMutexLocker lock(&m_lock);
            m_window = Window(window);
        }
        m_keys = keys;
        m_decide = std::move(decide);
        result = grab();
        if (!result.ok())
            ungrab();
    });
    return result;
}

void X11KeyInterceptor::release()
{
    m_thread->run([this] { ungrab(); });
}

DesktopWindowId X11KeyInterceptor::interceptedWindow() const
{
    QMutexLocker lock(&m_lock);
    return m_window;
}

DesktopResult<void> X11KeyInterceptor::grab()
{
    Display *display = m_thread->display().get();
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    if (m_window == None || !XGetWindowAttributes(display, m_window, &attributes))
        return DesktopError{windowGoneText()};
    // Told when the window goes, so the grabs go with it.
    XSelectInput(display, m_window, StructureNotifyMask);
    const unsigned int numLock = numLockMask(display);
    for (const KeyChord &chord : std::as_const(m_keys)) {
        const KeyCode code = XKeysymToKeycode(display, keysymForKey(chord.key));
        if (code == 0)
            continue; // the layout has no such key
        for (unsigned int mask : grabVariants(modifierMask(chord.modifiers), numLock))
            XGrabKey(display, code, mask, m_window, False, GrabModeAsync, GrabModeSync);
        if (trap.sync() != 0)
            return DesktopError{keyTakenText(QKeySequence(chord.key | chord.modifiers).toString())};
    }
    return {};
}

void X11KeyInterceptor::ungrab()
{
    Display *display = m_thread->display().get();
    Window window;
    {
        QMutexLocker lock(&m_lock);
        window = m_window;
        m_window = None;
    }
    if (window != None) {
        X11ErrorTrap trap(display); // the window may be gone already
        XUngrabKey(display, AnyKey, AnyModifier, window);
        XSelectInput(display, window, NoEventMask);
    }
    m_decide = {};
}

void X11KeyInterceptor::handle(XEvent &event)
{
    Display *display = m_thread->display().get();
    if (event.type == MappingNotify) {
        // Keycodes and the Num Lock bit may have moved: grab again on the new layout.
        XRefreshKeyboardMapping(&event.xmapping);
        Window window;
        {
            QMutexLocker lock(&m_lock);
            window = m_window;
        }
        if (window != None && event.xmapping.request != MappingPointer) {
            {
                X11ErrorTrap trap(display);
                XUngrabKey(display, AnyKey, AnyModifier, window);
            }
            [[maybe_unused]] auto regrabbed = grab();
        }
        return;
    }
    if (event.type == DestroyNotify && event.xdestroywindow.window == interceptedWindow()) {
        QMutexLocker lock(&m_lock);
        m_window = None;
        return;
    }
    if (event.type != KeyPress)
        return; // releases of taken keys end here
    XKeyEvent &key = event.xkey;
    KeySym typed = NoSymbol;
    char buffer[16];
    XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
    InterceptedKey intercepted;
    intercepted.key = keyForKeysym(XkbKeycodeToKeysym(display, KeyCode(key.keycode), 0, 0));
    intercepted.text = keysymText(typed);
    intercepted.modifiers = modifiersFromState(key.state);
    intercepted.window = key.window;
    const KeyDecision decision = m_decide ? m_decide(intercepted) : KeyDecision::replay;
    XAllowEvents(display, decision == KeyDecision::take ? AsyncKeyboard : ReplayKeyboard, key.time);
    XFlush(display);
}

} // namespace qb
