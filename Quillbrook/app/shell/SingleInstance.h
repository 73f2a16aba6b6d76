#pragma once

#include <QObject>

namespace qb {

// Keeps one running program per user (the index, shelves and job folders are per user).
// Starting it again while it runs hands the start over to the running one as a reopen, through
// a socket in the user's private folder. A start on another display is refused instead: the
// running program's windows would open on its own display, out of the user's sight. Plain
// local sockets: the network library is not loaded for this.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    struct HandOff {
        enum class Outcome { noneRunning, reopened, otherDisplay };
        Outcome outcome = Outcome::noneRunning;
        QString runningDisplay; // with otherDisplay
    };

    explicit SingleInstance(const QString &display, QObject *parent = nullptr);
    ~SingleInstance() override;
    HandOff handOffToRunningInstance();
    bool listen();

    // This session's display: $DISPLAY, else $WAYLAND_DISPLAY, else "".
    static QString currentDisplay();

signals:
    void reopenRequested();

private:
    QString socketPath() const;
    void acceptConnections();
    void answer(int connection, const QByteArray &line);
    QString m_display;
    int m_listener = -1;
};

} // namespace qb
