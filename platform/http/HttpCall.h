#pragma once

#include "HttpTypes.h"
#include "Scheduler.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace qb {

// One request in flight: enforces the HTTPS rules and the idle time-out, hands the answer to
// its handlers, and deletes itself when done.
class HttpCall final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpCall)
public:
    HttpCall(QNetworkAccessManager &manager, HttpRequest request, QObject *context, HttpStreamHandlers handlers,
             QObject *parent);
    void start();

private:
    void restartTimeout();
    void onRedirected(const QUrl &target);
    void onReadyRead();
    void onFinished();
    bool sendHeadOnce();
    bool deliver(const QByteArray &piece);
    void fail(HttpError::Kind kind, const QString &message);
    void finish(const std::optional<HttpError> &error);
    void cancelSilently();
    void releaseReply();

    QNetworkAccessManager &m_manager;
    HttpRequest m_request;
    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpStreamHandlers m_handlers;
    QPointer<QNetworkReply> m_reply;
    ScheduledTask m_timeout;
    ScheduledTask m_deadline;
    bool m_headSent = false;
    bool m_done = false;
};

} // namespace qb
