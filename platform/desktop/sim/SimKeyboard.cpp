/*
 * Simulates a keyboard and left button for three services: the switcher's chord, key interception
 * on one window and a click gate on several. Typed keys and clicks are first offered to the
 * matching decision callback, and what it does not take is recorded as received by the window. The
 * switcher runs a session from the first trigger press until the modifier is let go or the trigger
 * is stopped. Callbacks and signals run outside the shared mutex, so they may call back into this
 * object.
 */
#include "SimKeyboard.h"

#include "DesktopTexts.h"

#include <QKeySequence>

namespace qb {

// Keeps the modifiers that tell grabbed keys apart and drops the rest, Shift and the keypad flag
// among them. With plain Return grabbed, Shift+Return is held as well, but Ctrl+Return goes
// through.
Qt::KeyboardModifiers SimKeyboard::significant(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool SimKeyboard::type(DesktopWindowId window, const KeyChord &chord, const QString &text)
{
    KeyInterceptor::Decide decide;
    {
        QMutexLocker lock(&m_lock);
        // The simulated layout types what the test says: a key typing a printable character with
        // no Ctrl, Alt or Meta is one of the printable keys.
        const bool printable = !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7f
            && !significant(chord.modifiers);
        // The printableKeys() entry stands for a whole class of keys and is matched by the typed
        // text; other entries are matched by key and significant modifiers. So "a" typed with
        // Shift matches that entry, and Ctrl+A does not.
        const bool grabbed
            = window == m_intercepted && std::any_of(m_keys.cbegin(), m_keys.cend(), [&](auto &key) {
                  if (key == printableKeys())
                      return printable;
                  return key.key == chord.key && significant(key.modifiers) == significant(chord.modifiers);
              });
        // Copied so that it can run unlocked; the callback may then call release() or intercept()
        // without deadlock.
        if (grabbed)
            decide = m_decideKey;
    }
    // Without a callback, or when the decision is anything but take, the key goes on to the window
    // and is recorded with its full modifiers.
    if (decide && decide({chord.key, text, chord.modifiers, window}) == KeyDecision::take)
        return false;
    QMutexLocker lock(&m_lock);
    m_received[window].append(chord);
    return true;
}

bool SimKeyboard::click(DesktopWindowId window, QPoint position, Qt::KeyboardModifiers modifiers)
{
    ClickGate::Decide decide;
    {
        QMutexLocker lock(&m_lock);
        // Clicks on windows outside the gate are counted without asking anyone.
        if (m_gated.contains(window))
            decide = m_decideClick;
    }
    if (decide && decide({position, modifiers, window}) == ClickDecision::take)
        return false;
    QMutexLocker lock(&m_lock);
    ++m_clicks[window];
    return true;
}

QList<KeyChord> SimKeyboard::received(DesktopWindowId window) const
{
    QMutexLocker lock(&m_lock);
    return m_received.value(window);
}

int SimKeyboard::clicksReceived(DesktopWindowId window) const
{
    QMutexLocker lock(&m_lock);
    return m_clicks.value(window);
}

void SimKeyboard::setOwnedElsewhere(const KeyChord &chord)
{
    QMutexLocker lock(&m_lock);
    m_ownedElsewhere.append(chord);
}

void SimKeyboard::releaseOwnedElsewhere(const KeyChord &chord)
{
    QMutexLocker lock(&m_lock);
    m_ownedElsewhere.removeAll(chord);
}

void SimKeyboard::pressTrigger(bool shift)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_running)
            return;
        // The first press opens the session and later ones keep it open; each of them emits a
        // step.
        m_session = true;
    }
    emit stepped(shift);
}

void SimKeyboard::pressEscape()
{
    {
        QMutexLocker lock(&m_lock);
        // The session stays open after Escape, so letting go of the modifier afterwards still
        // emits modifierReleased().
        if (!m_running || !m_session)
            return;
    }
    emit cancelRequested();
}

void SimKeyboard::pressArrow(Qt::Key key)
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_running || !m_session || (key != Qt::Key_Left && key != Qt::Key_Right))
            return;
    }
    // Left steps backward, as the trigger does with Shift. A plain trigger press, Left and release
    // emit stepped(false), stepped(true) and modifierReleased().
    emit stepped(key == Qt::Key_Left);
}

void SimKeyboard::releaseTriggerModifier()
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_running || !m_session)
            return;
        // Closed before the signal, so a second release emits nothing.
        m_session = false;
    }
    emit modifierReleased();
}

void SimKeyboard::setUnavailable(const QString &reason)
{
    QMutexLocker lock(&m_lock);
    // Makes later start(), intercept() and gate() calls fail; what is already running or installed
    // stays in place.
    m_unavailable = reason;
}

DesktopAvailability SimKeyboard::availability() const
{
    QMutexLocker lock(&m_lock);
    return m_unavailable.isEmpty() ? DesktopAvailability::yes() : DesktopAvailability::no(m_unavailable);
}

DesktopResult<void> SimKeyboard::start(const KeyChord &chord)
{
    QMutexLocker lock(&m_lock);
    if (!m_unavailable.isEmpty())
        return DesktopError{m_unavailable};
    // Compares the whole chord, Shift included, and is checked only here: a chord that becomes
    // owned later does not stop a running trigger.
    if (m_ownedElsewhere.contains(chord))
        return DesktopError{keyTakenText(QKeySequence(chord.key | chord.modifiers).toString())};
    m_running = true;
    return {};
}

void SimKeyboard::stop()
{
    QMutexLocker lock(&m_lock);
    m_running = false;
    // Ends an open session silently, without cancelRequested() or modifierReleased().
    m_session = false;
}

bool SimKeyboard::isRunning() const
{
    QMutexLocker lock(&m_lock);
    return m_running;
}

DesktopResult<void> SimKeyboard::intercept(DesktopWindowId window, const QList<KeyChord> &keys,
                                           KeyInterceptor::Decide decide)
{
    QMutexLocker lock(&m_lock);
    if (!m_unavailable.isEmpty())
        return DesktopError{m_unavailable};
    // Window 0 stands for no interception, so it is refused. A refused call leaves the earlier
    // interception untouched, while a successful one replaces it, as one window is held at a time.
    if (window == 0)
        return DesktopError{windowGoneText()};
    m_intercepted = window;
    m_keys = keys;
    m_decideKey = std::move(decide);
    return {};
}

DesktopWindowId SimKeyboard::interceptedWindow() const
{
    QMutexLocker lock(&m_lock);
    return m_intercepted;
}

DesktopResult<void> SimKeyboard::gate(const QList<DesktopWindowId> &windows, ClickGate::Decide decide)
{
    QMutexLocker lock(&m_lock);
    if (!m_unavailable.isEmpty())
        return DesktopError{m_unavailable};
    m_gated = windows;
    // Zero ids are dropped without an error: gating 5, 0 and 7 leaves 5 and 7.
    m_gated.removeAll(0);
    m_decideClick = std::move(decide);
    return {};
}

QList<DesktopWindowId> SimKeyboard::gatedWindows() const
{
    QMutexLocker lock(&m_lock);
    return m_gated;
}

void SimKeyboard::release()
{
    QMutexLocker lock(&m_lock);
    m_intercepted = 0;
    m_keys.clear();
    // Clearing the callbacks also frees what they captured. A decision that type() or click() has
    // already copied can still run after this.
    m_decideKey = {};
    m_gated.clear();
    m_decideClick = {};
}

} // namespace qb

#include "moc_SimKeyboard.cpp"
