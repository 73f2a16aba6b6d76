/*
 * Accepts connections on a free loopback port and collects bytes per socket until a whole request
 * is there. The request is recorded first and then looked up by its path, so a test can count
 * requests even when the reply is held or stalled. An ordinary reply is written in one go; a
 * streamed one is fed in pieces as the socket drains. It all runs on signals, so the thread's
 * event loop must be turning for an answer to go out.
 */
#include "TestHttpServer.h"

#include "HttpClient.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

namespace qb::test {
namespace {
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}
} // namespace

void useBuiltFetchHelper()
{
    HttpClient::setHelperProgram(QStringLiteral(QB_FETCH_HELPER));
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{ }

bool TestHttpServer::listen()
{
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system pick a free one, so port() and url() are useful only once this has
    // succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool TestHttpServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    m_tls = true;
    // A QSslServer emits this after the handshake is done, so a client that rejects the
    // certificate leaves no recorded request.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(port()).arg(path));
}

void TestHttpServer::setReply(const QByteArray &path, Reply reply)
{
    m_replies.insert(path, std::move(reply));
}

void TestHttpServer::setJson(const QByteArray &path, const QByteArray &json, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = json;
    setReply(path, reply);
}

void TestHttpServer::release()
{
    // The list is emptied before answering, so a second release() does not send these again. A
    // socket that has gone meanwhile is a null QPointer and is skipped.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, reply] : held) {
        if (socket)
            answer(socket, reply);
    }
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The table is keyed by address: without this, a later socket at the same address would
        // start with old bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    // A request may arrive in several pieces; its bytes stay in the table until head and body are
    // complete.
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Received request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line that ends the head. With a head of 100 bytes and a Content-Length of
    // 20, the request is complete at 124 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    m_received.append(request);

    const Reply reply = m_replies.value(request.path, Reply{404, {}, "not found"});
    if (reply.stall)
        return;
    if (reply.hold) {
        m_held.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    answer(socket, reply);
}

void TestHttpServer::answer(QTcpSocket *socket, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonFor(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // An explicit declaredLength wins, then the streamed size, then the body's. A 1-byte body
    // declared as 1000 announces 1000; streamed = -1 gives -1, which leaves the header out below.
    const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength
        : reply.streamed != 0                       ? reply.streamed
                                                    : reply.body.size();
    if (reply.status != 204 && !reply.omitLength && length >= 0)
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (reply.status != 204)
        out += reply.body;
    socket->write(out);
    if (reply.streamed != 0) {
        stream(socket, reply.streamed);
        return;
    }
    if (reply.keepOpen)
        m_open.append(socket);
    else
        socket->disconnectFromHost();
}

const QByteArray &TestHttpServer::streamPattern()
{
    static const QByteArray pattern = [] {
        QByteArray out(1 << 20, Qt::Uninitialized);
        // Bytes run from 0 to 250 and start over. As 251 divides no power of two, losing a
        // 4096-byte block inside the piece would shift the pattern.
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = char(i % 251);
        return out;
    }();
    return pattern;
}

void TestHttpServer::stream(QTcpSocket *socket, qint64 length)
{
    // Shared by the copies of topUp kept in the connections, so they count down one number after
    // this method has returned.
    auto left = std::make_shared<qint64>(length);
    // A TLS socket encrypts at once what it is given: what waits is counted on both sides.
    const auto waiting = [socket] {
        const auto *tls = qobject_cast<QSslSocket *>(socket);
        return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    };
    const auto topUp = [socket, left, waiting] {
        constexpr qint64 kAhead = 4 << 20;
        // Adds pieces of up to 1 MiB while less than 4 MiB waits. A length of 2.5 MiB goes out as
        // 1, 1 and 0.5 MiB; a negative one is not reduced, so it goes on until the connection
        // ends.
        while (*left != 0 && socket->state() == QAbstractSocket::ConnectedState && waiting() < kAhead) {
            const qint64 size = *left < 0 ? streamPattern().size() : std::min<qint64>(*left, streamPattern().size());
            socket->write(streamPattern().left(size));
            if (*left > 0)
                *left -= size;
        }
        // Closing waits for what is still buffered.
        if (*left == 0 && socket->state() == QAbstractSocket::ConnectedState)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, socket, topUp);
    topUp();
}

void TestHttpServer::trickle(const QByteArray &bytes)
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_open)) {
        if (socket)
            socket->write(bytes);
    }
}

} // namespace qb::test

#include "moc_TestHttpServer.cpp"
