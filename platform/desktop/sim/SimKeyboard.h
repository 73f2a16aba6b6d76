#pragma once

#include "ClickGate.h"
#include "KeyInterceptor.h"
#include "SwitcherTrigger.h"

#include <QHash>
#include <QMutex>

namespace qb {

// The simulated keyboard and left button: keys typed into and clicks made on windows, the key
// interception, the click gate and the switcher's chord. What reaches each window is recorded.
class SimKeyboard final : public SwitcherTrigger, public KeyInterceptor, public ClickGate
{
    Q_OBJECT
public:
    // A key typed into `window`; true when the window received it. Shift, Caps Lock and Num Lock
    // never change whether a grabbed key is held.
    bool type(DesktopWindowId window, const KeyChord &chord, const QString &text = {});
    // A left-button press on `window`; true when the window received it.
    bool click(DesktopWindowId window, QPoint position, Qt::KeyboardModifiers modifiers = {});
    QList<KeyChord> received(DesktopWindowId window) const;
    int clicksReceived(DesktopWindowId window) const;

    // A chord another program (the window manager) owns: the switcher cannot take it.
    void setOwnedElsewhere(const KeyChord &chord);
    // The other program lets go of the chord, as a window manager with a new configuration does.
    void releaseOwnedElsewhere(const KeyChord &chord);
    void reloadWindowManager() { emit windowManagerReloaded(); }
    // The switcher's chord pressed (Shift held: backward), Escape, and the modifier let go.
    void pressTrigger(bool shift);
    void pressEscape();
    // Left or Right during a session.
    void pressArrow(Qt::Key key);
    void releaseTriggerModifier();
    void setUnavailable(const QString &reason);

    DesktopAvailability availability() const override;
    DesktopResult<void> start(const KeyChord &chord) override;
    void stop() override;
    bool isRunning() const override;
    DesktopResult<void> intercept(DesktopWindowId window, const QList<KeyChord> &keys,
                                  KeyInterceptor::Decide decide) override;
    DesktopWindowId interceptedWindow() const override;
    DesktopResult<void> gate(const QList<DesktopWindowId> &windows, ClickGate::Decide decide) override;
    QList<DesktopWindowId> gatedWindows() const override;
    // Ends both the interception and the gate.
    void release() override;

private:
    static Qt::KeyboardModifiers significant(Qt::KeyboardModifiers modifiers);

    mutable QMutex m_lock;
    QString m_unavailable;
    DesktopWindowId m_intercepted = 0;
    QList<KeyChord> m_keys;
    KeyInterceptor::Decide m_decideKey;
    QList<DesktopWindowId> m_gated;
    ClickGate::Decide m_decideClick;
    QHash<DesktopWindowId, QList<KeyChord>> m_received;
    QHash<DesktopWindowId, int> m_clicks;
    QList<KeyChord> m_ownedElsewhere;
    bool m_running = false;
    bool m_session = false;
};

} // namespace qb
