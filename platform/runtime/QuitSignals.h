#pragma once

#include <QObject>

class QSocketNotifier;

namespace qb {

// Turns SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C) into a call on the GUI thread, so
// the program quits through its event loop and runs its quit sequence instead of dying.
// The handler only writes one byte into a socket pair; everything else happens in the loop.
// SIGPIPE is ignored from then on, so a write to a peer that went away fails instead.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    // False when the signals could not be taken over; the default actions stay then.
    bool install();

signals:
    void quitRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace qb
