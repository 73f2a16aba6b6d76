#include "SingleInstance.h"

#include "PrivateTemp.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace qb {
namespace {
// "reopen on=<display>\n" asks; the running program answers "display <its display>\n". A start
// of an older build sends "reopen\n" alone and is taken as one on the same display.
const QByteArray kReopen = QByteArrayLiteral("reopen");
const QByteArray kOn = QByteArrayLiteral(" on=");
const QByteArray kDisplay = QByteArrayLiteral("display ");
} // namespace

SingleInstance::SingleInstance(const QString &display, QObject *parent)
    : QObject(parent)
    , m_display(display)
{ }

QString SingleInstance::currentDisplay()
{
    const QString x11 = qEnvironmentVariable("DISPLAY");
    return x11.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY") : x11;
}

QString SingleInstance::socketPath() const
{
    const auto folder = privateTempFolder();
    return folder ? *folder + QStringLiteral("/instance.sock") : QString();
}

SingleInstance::HandOff SingleInstance::handOffToRunningInstance()
{
    const QString path = socketPath();
    if (path.isEmpty())
        return {};
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(500))
        return {};
    socket.write(kReopen + kOn + m_display.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(500))
        return {};
    HandOff out{HandOff::Outcome::reopened, {}};
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(2000))
        answer += socket.readAll();
    if (answer.startsWith(kDisplay)) {
        const QString running = QString::fromUtf8(answer.mid(kDisplay.size()).trimmed());
        if (running != m_display)
            out = {HandOff::Outcome::otherDisplay, running};
    }
    return out;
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
                const QByteArray line = socket->readAll().trimmed();
                if (!line.startsWith(kReopen))
                    return;
                const bool sameDisplay = line == kReopen
                    || (line.startsWith(kReopen + kOn)
                        && QString::fromUtf8(line.mid(kReopen.size() + kOn.size())) == m_display);
                socket->write(kDisplay + m_display.toUtf8() + '\n');
                socket->flush();
                if (sameDisplay)
                    emit reopenRequested();
            });
        }
    });
    return true;
}

} // namespace qb
