#pragma once

#include <QObject>
#include <QString>

namespace qb {

// The desktop's switch for reading other programs' interfaces: the accessibility bus
// (org.a11y.Bus on the session bus) and its org.a11y.Status.IsEnabled property. Programs that
// start while it is on make their trees readable (GTK ones also while it is off; Qt ones only
// when it was on at their start). The state is read once and then followed through the bus's
// PropertiesChanged signal, so nothing polls. GUI thread.
class AccessibilityBus final : public QObject
{
    Q_OBJECT
public:
    explicit AccessibilityBus(QObject *parent = nullptr);

    bool isReachable() const { return m_reachable; }
    bool isEnabled() const { return m_reachable && m_enabled; }
    // Switches accessibility on or off for the session. Switching on also adds an autostart
    // entry that switches it on at each login; switching off removes that entry.
    bool setEnabled(bool enabled);
    // Reads the state again (after the bus may have started).
    void reload();

    // $XDG_CONFIG_HOME/autostart/quillbrook-accessibility.desktop
    static QString autostartEntryPath();

Q_SIGNALS:
    void enabledChanged(bool enabled);

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void apply(bool reachable, bool enabled);
    bool m_reachable = false;
    bool m_enabled = false;
};

} // namespace qb
