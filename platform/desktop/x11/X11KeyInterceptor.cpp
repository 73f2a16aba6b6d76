/*
 * Grabs chosen keys on one window and lets a callback decide, press by press, whether the key is
 * taken or goes on to the window. intercept() and release() hand their work to the event thread
 * and wait for it, so grabs, callback and compose state are used there, while m_lock covers the
 * window and the grab problem that other threads may read. A grabbed press freezes the keyboard
 * until handle() answers it, so a slow callback holds up typing.
 */
#include "X11KeyInterceptor.h"

#include "DesktopTexts.h"
#include "X11Keys.h"

#include <QKeySequence>

#include <cstdlib>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace qb {

X11KeyInterceptor::X11KeyInterceptor(std::unique_ptr<X11Display> display)
    : m_thread(std::make_unique<X11EventThread>(QStringLiteral("x11.keys"), std::move(display),
                                                [this](XEvent &event) { handle(event); }))
{ }

X11KeyInterceptor::~X11KeyInterceptor()
{
    // ungrab() runs on the event thread, so it has to come before the thread ends.
    release();
    m_thread->stop();
}

// Replaces any earlier interception and returns only after the keys are grabbed or refused.
// `decide` runs on the event thread and must not wait for a thread that is inside this call or
// release(): each would wait for the other.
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
    // A grab matches the modifier state exactly: a key grabbed with mask 0 alone does not fire
    // while Num Lock is on. Each key is therefore grabbed in every variant that grabVariants()
    // gives.
    const unsigned int numLock = numLockMask(display);
    // A listed key that cannot be had fails the interception; one of the many printable keys
    // held by another program is only said (grabProblem), the others still taken.
    QString listedProblem, printableProblem;
    const auto grabCode = [&](unsigned int code, unsigned int mask, const QString &name, QString &problem) {
        for (unsigned int variant : grabVariants(mask, numLock))
            XGrabKey(display, int(code), variant, m_window, False, GrabModeAsync, GrabModeSync);
        // XGrabKey has no reply, so a refusal is known only after a round trip. Syncing after each
        // key lets the first refusal be reported under that key's name.
        if (trap.sync() != 0 && problem.isEmpty())
            problem = keyTakenText(name);
    };
    for (const KeyChord &chord : std::as_const(m_keys)) {
        if (chord == printableKeys()) {
            for (unsigned int code : printableKeycodes(display)) {
                const QString typed = keysymText(XkbKeycodeToKeysym(display, KeyCode(code), 0, 0));
                grabCode(code, 0, typed.isEmpty() ? QString::number(code) : typed, printableProblem);
            }
            continue;
        }
        const KeyCode code = XKeysymToKeycode(display, keysymForKey(chord.key));
        if (code == 0)
            continue; // the layout has no such key
        grabCode(code, modifierMask(chord.modifiers), QKeySequence(chord.key | chord.modifiers).toString(),
                 listedProblem);
    }
    {
        QMutexLocker lock(&m_lock);
        m_grabProblem = listedProblem.isEmpty() ? printableProblem : listedProblem;
    }
    if (!listedProblem.isEmpty())
        return DesktopError{listedProblem};
    return {};
}

QString X11KeyInterceptor::grabProblem() const
{
    QMutexLocker lock(&m_lock);
    return m_grabProblem;
}

// Keycodes and the Num Lock bit may have moved: the keys are grabbed again on the new layout.
// A key another program holds now cannot be taken; that is said rather than passed over.
void X11KeyInterceptor::regrab()
{
    Window window;
    {
        QMutexLocker lock(&m_lock);
        window = m_window;
    }
    if (window == None)
        return;
    Display *display = m_thread->display().get();
    {
        X11ErrorTrap trap(display);
        // The old keycodes can no longer be worked out from the new layout, so all grabs on the
        // window go. ungrab() would not do here: it also drops the window and the callback.
        XUngrabKey(display, AnyKey, AnyModifier, window);
    }
    [[maybe_unused]] auto grabbed = grab();
    if (const QString problem = grabProblem(); !problem.isEmpty())
        qWarning("quillbrook: after the keyboard layout changed, %s", qPrintable(problem));
}

// Feeds one key to the locale's compose sequences. Where dead acute and e make é, the first call
// sets `composing` and returns no text, the second returns é. Without a compose table the plain
// text is returned.
QString X11KeyInterceptor::composedText(XKeySym keysym, const QString &plain, bool &composing)
{
    composing = false;
    if (!m_compose) {
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const char *locale = std::getenv("LC_ALL");
        if (!locale || !*locale)
            locale = std::getenv("LC_CTYPE");
        if (!locale || !*locale)
            locale = std::getenv("LANG");
        m_composeTable = {xkb_compose_table_new_from_locale(context, locale && *locale ? locale : "C",
                                                            XKB_COMPOSE_COMPILE_NO_FLAGS),
                          xkb_compose_table_unref};
        xkb_context_unref(context);
        if (!m_composeTable)
            return plain;
        m_compose = {xkb_compose_state_new(m_composeTable.get(), XKB_COMPOSE_STATE_NO_FLAGS), xkb_compose_state_unref};
    }
    // Modifier keysyms such as Shift are ignored and leave a sequence under way as it is; going on
    // would read the status left by an earlier key.
    if (!m_compose || xkb_compose_state_feed(m_compose.get(), xkb_keysym_t(keysym)) == XKB_COMPOSE_FEED_IGNORED)
        return plain;
    switch (xkb_compose_state_get_status(m_compose.get())) {
    case XKB_COMPOSE_COMPOSING: composing = true; return {};
    case XKB_COMPOSE_COMPOSED: {
        char text[64];
        xkb_compose_state_get_utf8(m_compose.get(), text, sizeof text);
        xkb_compose_state_reset(m_compose.get());
        return QString::fromUtf8(text);
    }
    case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(m_compose.get()); return plain;
    case XKB_COMPOSE_NOTHING: break;
    }
    return plain;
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
        // Xlib's cached mapping is renewed first, since regrab() looks keycodes up in it. A change
        // of pointer buttons moves no keys.
        XRefreshKeyboardMapping(&event.xmapping);
        if (event.xmapping.request != MappingPointer)
            regrab();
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
    // `key` comes from the first, unshifted level, `typed` from the modifiers held: on a US layout
    // Shift with the A key looks up a here and A above.
    intercepted.key = keyForKeysym(XkbKeycodeToKeysym(display, KeyCode(key.keycode), 0, 0));
    intercepted.modifiers = modifiersFromState(key.state);
    intercepted.window = key.window;
    const bool plainKey = !(intercepted.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Presses with Ctrl, Alt or Meta are not fed to the compose state, so a shortcut cannot break
    // a sequence under way.
    intercepted.text = plainKey ? composedText(typed, keysymText(typed), intercepted.composing) : keysymText(typed);
    const KeyDecision decision = m_decide ? m_decide(intercepted) : KeyDecision::replay;
    // A combination the window was left to begin is the window's to finish.
    if (intercepted.composing && decision == KeyDecision::replay && m_compose)
        xkb_compose_state_reset(m_compose.get());
    // Each grabbed press needs this answer, or the keyboard stays frozen. Replay lets the press go
    // on as if this grab had not caught it, and the flush sends the answer at once.
    XAllowEvents(display, decision == KeyDecision::take ? AsyncKeyboard : ReplayKeyboard, key.time);
    XFlush(display);
}

} // namespace qb
