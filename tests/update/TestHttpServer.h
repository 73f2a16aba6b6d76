#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <utility>

class QTcpSocket;
class QSslCertificate;
class QSslKey;

namespace qb::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests, in process. Each path answers with its
// reply; unknown paths answer 404. A held reply waits until release(); a stalled one never
// answers.
class TestHttpServer final : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool hold = false;
        bool stall = false;
        // The Content-Length announced, when not the body's own (a truncated answer).
        qint64 declaredLength = -1;
        // Leaves the connection open after the body, for trickle().
        bool keepOpen = false;
        // Sends no Content-Length: the body ends when the connection closes.
        bool omitLength = false;
        // In place of `body`: this many bytes of streamPattern() repeated (-1: without end, and
        // no Content-Length), written as fast as the connection takes them, so a huge answer
        // never sits in memory.
        qint64 streamed = 0;
    };
    // The repeating piece of a streamed body.
    static const QByteArray &streamPattern();
    struct Received {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    bool listen();
    // Serves HTTPS with the given certificate instead.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);
    quint16 port() const { return m_server ? m_server->serverPort() : 0; }
    QUrl url(const QString &path) const;
    void setReply(const QByteArray &path, Reply reply);
    void setJson(const QByteArray &path, const QByteArray &json, int status = 200);
    // Sends every held reply.
    void release();
    // Writes more bytes on every connection left open.
    void trickle(const QByteArray &bytes);
    const QList<Received> &received() const { return m_received; }

private:
    struct Connection {
        QByteArray buffer;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);
    void stream(QTcpSocket *socket, qint64 length);

    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<std::pair<QPointer<QTcpSocket>, Reply>> m_held;
    QList<QPointer<QTcpSocket>> m_open;
    QList<Received> m_received;
    bool m_tls = false;
    // Last, so its sockets go before the tables they are kept in.
    std::unique_ptr<QTcpServer> m_server;
};

// Points this process's HTTP client at the helper of this build (tests run from their own folder,
// not beside the program).
void useBuiltFetchHelper();

} // namespace qb::test
