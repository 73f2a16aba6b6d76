#include "SingleInstance.h"

#include "PrivateTemp.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace qb {
namespace {
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
}

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

QString SingleInstance::socketPath() const
{
    const auto folder = privateTempFolder();
    return folder ? *folder + QStringLiteral("/instance.sock") : QString();
}

bool SingleInstance::handOffToRunningInstance()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(500))
        return false;
    socket.write(kReopen);
    return socket.waitForBytesWritten(500);
}

bool SingleInstance::listen()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed run is stale: nobody answered on it above.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kReopen.trimmed()))
                    emit reopenRequested();
            });
        }
    });
    return true;
}

} // namespace qb
