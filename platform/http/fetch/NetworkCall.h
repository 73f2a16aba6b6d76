#pragma once

#include "FetchProtocol.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <functional>

class QNetworkAccessManager;

namespace qb::fetch {

// The one request of the helper: enforces the HTTPS rules (certificate checks, redirects only
// to HTTPS) and hands every step of the exchange on as a frame for the program.
class NetworkCall final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkCall)
public:
    using Send = std::function<void(FrameType, const QByteArray &)>;

    NetworkCall(QNetworkAccessManager &manager, HttpRequest request, RequestOptions options, Send send,
                QObject *parent = nullptr);
    void start();

signals:
    void finished();

private:
    void onRedirected(const QUrl &target);
    void onReadyRead();
    void sendBody();
    void onFinished();
    bool sendHeadOnce();
    void failAfterHead(QNetworkReply::NetworkError error, int status);
    void fail(Reason reason, int code, const QString &detail);
    void end(FrameType type, const QByteArray &payload = {});

    QNetworkAccessManager &m_manager;
    HttpRequest m_request;
    RequestOptions m_options;
    Send m_send;
    QPointer<QNetworkReply> m_reply;
    bool m_headSent = false;
    bool m_done = false;
};

} // namespace qb::fetch
