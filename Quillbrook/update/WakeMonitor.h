#pragma once

#include <QDBusConnection>
#include <QObject>

namespace qb {

// Reports the end of a system sleep: logind's PrepareForSleep(false) on the system bus. Where
// there is no system bus or no logind nothing is ever reported.
class WakeMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WakeMonitor)
public:
    explicit WakeMonitor(QObject *parent = nullptr);
    // Listens on another bus (tests run their own bus with a stand-in logind).
    WakeMonitor(const QDBusConnection &bus, QObject *parent);
    bool isListening() const { return m_listening; }

signals:
    void didWake();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};

} // namespace qb
