#pragma once

#include "Clock.h"
#include "HttpTypes.h"
#include "MainThreadInbox.h"
#include "SerialQueue.h"
#include "UpdateError.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace qb {

class HttpClient;

// Downloads a release archive into a file: POST to the download endpoint, the body written in
// 64 KiB pieces on a serial queue of its own, the fraction written reported after each piece.
// A refusal (any status but 200) gives the server's "error" text, or the status; a body past
// the size cap, a cut body, an idle time-out and the overall deadline each end the download.
// One download per object; every callback runs on the GUI thread.
class UpdateDownload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDownload)
public:
    static constexpr qint64 kPieceBytes = 65536;
    static constexpr qint64 kRefusalBytes = 8192;
    static constexpr qint64 kMaxBytes = qint64(512) << 20;
    static constexpr Seconds kIdleTimeout = 120s;
    static constexpr Seconds kDeadline = 1h;

    using Done = std::function<void(const UpdateStatus &)>;

    // The request: POST {"app":"quillbrook"} as JSON to `url`.
    static HttpRequest request(const QUrl &url);

    UpdateDownload(HttpClient &http, QObject *parent = nullptr);
    ~UpdateDownload() override;

    void start(const QUrl &url, const QString &destination, std::function<void(double)> progress, Done done);

private:
    void onHead(const HttpHead &head);
    bool onData(const QByteArray &piece);
    void onFinished(const std::optional<HttpError> &error);
    void writePiece(QByteArray piece);
    // Closes the file after every queued write, then reports `result`.
    void finish(const UpdateStatus &result);
    void fail(const QString &reason) { finish(updateError(reason)); }
    QString refusalMessage() const;

    HttpClient &m_http;
    SerialQueue m_queue{QStringLiteral("com.quillbrook.update.download")};
    MainThreadInbox m_inbox;
    QPointer<QObject> m_request;
    std::function<void(double)> m_progress;
    Done m_done;
    int m_fd = -1; // used on the queue once the download runs
    QString m_writeError; // set on the queue, read there too
    HttpHead m_head;
    qint64 m_received = 0;
    qint64 m_written = 0; // on the queue
    QByteArray m_buffer;
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace qb
