#include "WakeMonitor.h"

namespace qb {

WakeMonitor::WakeMonitor(QObject *parent)
    : WakeMonitor(QDBusConnection::systemBus(), parent)
{ }

WakeMonitor::WakeMonitor(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Only the owner of logind's well-known name can send this; the D-Bus binding takes the
    // receiving slot by its signature.
    m_listening = m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                this, SLOT(onPrepareForSleep(bool)));
}

void WakeMonitor::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit didWake();
}

} // namespace qb

#include "moc_WakeMonitor.cpp"
