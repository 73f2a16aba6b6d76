#pragma once

#include <QObject>

class QLocalServer;

namespace qb {

// Keeps one running program per user. Starting it again while it runs hands the start over
// to the running one as a reopen, through a socket in the user's private folder.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    // True when a running program took the reopen: this process should exit.
    bool handOffToRunningInstance();
    bool listen();

signals:
    void reopenRequested();

private:
    QString socketPath() const;
    QLocalServer *m_server = nullptr;
};

} // namespace qb
