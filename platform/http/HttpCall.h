#pragma once

#include "FetchProtocol.h"
#include "HttpTypes.h"
#include "Scheduler.h"

#include <QObject>
#include <QPointer>

class QProcess;

namespace qb {

// One request in flight: runs it in the helper, reads the helper's frames as they come, keeps
// the idle time-out and the deadline, hands the answer to its handlers, and deletes itself when
// done. Ending early (a cancel, a time-out, a caller that had enough) ends the helper.
class HttpCall final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpCall)
public:
    HttpCall(QString helper, HttpRequest request, QObject *context, HttpStreamHandlers handlers, QObject *parent);
    ~HttpCall() override;
    void start();

private:
    void restartTimeout();
    void onOutput();
    void onHelperEnded();
    bool readFrames();
    void failStopped();
    void handle(const fetch::Frame &frame);
    bool deliver(const QByteArray &piece);
    void failLater(HttpError::Kind kind, const QString &message);
    void fail(HttpError::Kind kind, const QString &message);
    void finish(const std::optional<HttpError> &error);
    void cancelSilently();
    void endHelper();

    QString m_helper;
    HttpRequest m_request;
    QPointer<QObject> m_context;
    bool m_hasContext;
    HttpStreamHandlers m_handlers;
    QProcess *m_process = nullptr;
    QByteArray m_pending;
    ScheduledTask m_timeout;
    ScheduledTask m_deadline;
    bool m_headSent = false;
    bool m_done = false;
};

} // namespace qb
