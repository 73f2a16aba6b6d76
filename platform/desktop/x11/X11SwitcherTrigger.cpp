/*
 * Turns a grabbed key chord into step, cancel and modifier-release signals for a switcher, and
 * signals when the window manager reloads. The public calls hand their X work to the event thread
 * through run(), and events reach handle() there; signals go back as queued calls to the object's
 * own thread. A session lasts from the chord's first press, which grabs the whole keyboard, until
 * endSession() gives it back, and the session flag decides whether other keys mean anything.
 */
#include "X11SwitcherTrigger.h"

#include "DesktopTexts.h"
#include "HandedOffCall.h"
#include "X11Keys.h"
#include "X11Properties.h"

#include <QKeySequence>
#include <QScopeGuard>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace qb {

X11SwitcherTrigger::X11SwitcherTrigger(std::unique_ptr<X11Display> display)
{
    // Filled before the thread exists, because its handler reads the list.
    // _NET_SUPPORTING_WM_CHECK must stay first: handleProperty() recognises a change of window
    // manager by that position.
    for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_OB_CONFIG_FILE", "_OB_THEME"})
        m_reloadProperties << display->atom(name);
    m_thread = std::make_unique<X11EventThread>(QStringLiteral("x11.switcher"), std::move(display),
                                                [this](XEvent &event) { handle(event); });
    m_thread->run([this] {
        X11Display &display = m_thread->display();
        // Root changes are selected before the window is looked up, so a window manager that takes
        // over in between is still noticed.
        XSelectInput(display.get(), display.root(), PropertyChangeMask);
        followWindowManager();
    });
}

// On the thread: the window manager's own window, whose properties it may set again on a reload.
void X11SwitcherTrigger::followWindowManager()
{
    X11Display &display = m_thread->display();
    const QList<XWindow> check = X11Properties(display).windows(display.root(), "_NET_SUPPORTING_WM_CHECK");
    // Without the property this is 0, which matches no event's window, so only root changes count
    // then.
    m_checkWindow = check.value(0, 0);
    if (!m_checkWindow)
        return;
    X11ErrorTrap trap(display.get()); // it may be gone already
    XSelectInput(display.get(), m_checkWindow, PropertyChangeMask);
    trap.sync();
}

void X11SwitcherTrigger::handleProperty(XWindow window, XAtom property)
{
    const bool onRoot = window == m_thread->display().root();
    // The root's properties change all the time, so just the listed ones pass. On the window
    // manager's own window a change to any property counts as a reload.
    if (onRoot && !m_reloadProperties.contains(property))
        return;
    // A new window manager has a new window; it has to be selected now, or its later changes would
    // go unseen. The signal below is sent in this case too.
    if (onRoot && property == m_reloadProperties.first())
        followWindowManager();
    else if (!onRoot && window != m_checkWindow)
        return;
    QMetaObject::invokeMethod(
        this, HandedOffCall([this] { emit windowManagerReloaded(); }), Qt::QueuedConnection);
}

X11SwitcherTrigger::~X11SwitcherTrigger()
{
    // Ungrabbing runs on the event thread, so it has to come before that thread is stopped.
    stop();
    m_thread->stop();
}

DesktopResult<void> X11SwitcherTrigger::start(const KeyChord &chord)
{
    DesktopResult<void> result;
    m_thread->run([&] {
        // The old grabs are found again from `m_chord`, so they must go before the new chord
        // replaces it.
        ungrab();
        m_chord = chord;
        // The masks are grabbed one by one and some may succeed before another is refused; after a
        // failure ungrab() gives those back, so a chord is held fully or not at all.
        result = grab();
        if (!result.ok())
            ungrab();
    });
    m_running = result.ok();
    return result;
}

void X11SwitcherTrigger::stop()
{
    m_thread->run([this] { ungrab(); });
    m_running = false;
}

DesktopResult<void> X11SwitcherTrigger::grab()
{
    X11Display &display = m_thread->display();
    X11ErrorTrap trap(display.get());
    // 0 means that no key of the layout produces the keysym; in `m_code` it also tells ungrab()
    // that nothing is held.
    m_code = XKeysymToKeycode(display.get(), keysymForKey(m_chord.key));
    const QString chordText = QKeySequence(m_chord.key | m_chord.modifiers).toString();
    if (m_code == 0)
        return DesktopError{keyTakenText(chordText)};
    // Shift only turns the direction round, so it is taken out here and grabVariants() adds it as
    // optional. Alt+Tab with Num Lock on Mod2 grabs masks 8 to 11 and 24 to 27.
    const unsigned int base = modifierMask(m_chord.modifiers & ~Qt::ShiftModifier);
    for (unsigned int mask : grabVariants(base, numLockMask(display.get())))
        XGrabKey(display.get(), m_code, mask, display.root(), False, GrabModeAsync, GrabModeSync);
    // Xlib reports a refused grab later as an error event, so the server's answers must be awaited
    // before success can be told from failure.
    if (trap.sync() != 0)
        return DesktopError{keyTakenText(chordText)};
    return {};
}

void X11SwitcherTrigger::ungrab()
{
    if (m_code == 0)
        return;
    X11Display &display = m_thread->display();
    X11ErrorTrap trap(display.get());
    // Only our own grabs go: a key another client grabbed is not ours to release.
    const unsigned int base = modifierMask(m_chord.modifiers & ~Qt::ShiftModifier);
    for (unsigned int mask : grabVariants(base, numLockMask(display.get())))
        XUngrabKey(display.get(), m_code, mask, display.root());
    // A chord dropped in mid-session must give the keyboard back too. No modifierReleased() is
    // sent in this case.
    endSession();
    m_code = 0;
}

bool X11SwitcherTrigger::modifierHeld()
{
    X11Display &display = m_thread->display();
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int state = 0;
    XQueryPointer(display.get(), display.root(), &root, &child, &rootX, &rootY, &x, &y, &state);
    const Qt::KeyboardModifiers needed = m_chord.modifiers & ~Qt::ShiftModifier;
    // All modifiers of the chord must be down: for Ctrl+Alt+Tab, Alt alone gives false.
    return (modifiersFromState(state) & needed) == needed;
}

void X11SwitcherTrigger::endSession()
{
    if (!m_session)
        return;
    m_session = false;
    XUngrabKeyboard(m_thread->display().get(), CurrentTime);
    // Without the flush the request could wait in Xlib's buffer while the thread sleeps, and the
    // keyboard would stay grabbed.
    XFlush(m_thread->display().get());
}

void X11SwitcherTrigger::handle(XEvent &event)
{
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (event.type == PropertyNotify) {
        handleProperty(event.xproperty.window, event.xproperty.atom);
        return;
    }
    if (event.type != KeyPress && event.type != KeyRelease)
        return;
    Display *display = m_thread->display().get();
    // The chord's press froze the keyboard; the keys after it wait in the server until then and
    // come here once the keyboard is ours.
    const auto thaw = qScopeGuard([display] {
        // Runs on each way out below, so after XGrabKeyboard() has had its turn. Thawing earlier
        // would let the next keys through to the focused window; not thawing at all would leave
        // the keyboard dead for every program.
        XAllowEvents(display, AsyncKeyboard, CurrentTime);
        XFlush(display);
    });
    // First group and no Shift, so the keysym is the same whichever layout is active: Shift+Left
    // is still XK_Left.
    const KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(event.xkey.keycode), 0, 0);
    if (event.type == KeyRelease) {
        // Letting go of any one of the chord's modifiers ends the session. Shift is left out, so
        // after Alt+Shift+Tab the user can release Shift and go on stepping.
        if (m_session && releasesModifier(keysym, m_chord.modifiers & ~Qt::ShiftModifier)) {
            endSession();
            QMetaObject::invokeMethod(
                this, HandedOffCall([this] { emit modifierReleased(); }), Qt::QueuedConnection);
        }
        return;
    }
    if (event.xkey.keycode == m_code) {
        const bool backward = event.xkey.state & ShiftMask;
        // Still frozen, so the modifier's state below is the one the press came with.
        const bool starts = !m_session;
        if (starts) {
            // If the grab is refused, `m_session` stays false: the step below is still sent, and
            // the next press of the chord tries again.
            m_session = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeSync,
                                      event.xkey.time)
                == GrabSuccess;
        }
        // Queued ahead of any modifierReleased() below, so a quick tap arrives as a step first and
        // then the release.
        QMetaObject::invokeMethod(
            this, HandedOffCall([this, backward] { emit stepped(backward); }), Qt::QueuedConnection);
        // Let go before the grab was in place: no release will come, so end here. Once the grab
        // holds, the release comes here in its turn; the modifier's state now may already be of
        // keys still queued behind this press.
        if (starts && m_session && !modifierHeld()) {
            endSession();
            QMetaObject::invokeMethod(
                this, HandedOffCall([this] { emit modifierReleased(); }), Qt::QueuedConnection);
        }
        return;
    }
    if (!m_session)
        return;
    // Escape only asks for a cancel. The keyboard stays grabbed until the modifier is released or
    // stop() is called.
    if (keysym == XK_Escape)
        QMetaObject::invokeMethod(
            this, HandedOffCall([this] { emit cancelRequested(); }), Qt::QueuedConnection);
    else if (keysym == XK_Left || keysym == XK_Right)
        QMetaObject::invokeMethod(
            this, HandedOffCall([this, backward = keysym == XK_Left] { emit stepped(backward); }), Qt::QueuedConnection);
}

} // namespace qb

#include "moc_X11SwitcherTrigger.cpp"
