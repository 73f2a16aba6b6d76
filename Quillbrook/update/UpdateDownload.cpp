/*
 * Streams a release archive to disk with the writes off the GUI thread. The network handlers
 * gather bytes in m_buffer, writePiece hands pieces to the serial queue, and results come back
 * through m_inbox. Success and failure both end in finish, which queues the close behind the
 * writes already waiting. Once the download runs, m_fd, m_written and m_writeError belong to the
 * queue and the remaining state to the GUI thread.
 */
#include "UpdateDownload.h"

#include "FdIo.h"
#include "HttpClient.h"
#include "Loc.h"
#include "Manifest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb {
namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const int error = fdio::writeAll(fd, bytes.constData(), size_t(bytes.size()));
    // fdio::writeAll returns its error; storing it in errno lets writePiece read it as after a
    // system call.
    errno = error;
    return error == 0;
}

} // namespace

HttpRequest UpdateDownload::request(const QUrl &url)
{
    HttpRequest out;
    out.url = url;
    out.method = QByteArrayLiteral("POST");
    out.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    out.body = QJsonDocument(QJsonObject{{QStringLiteral("app"), QStringLiteral("quillbrook")}})
                   .toJson(QJsonDocument::Compact);
    out.timeout = kIdleTimeout;
    out.deadline = kDeadline;
    return out;
}

UpdateDownload::UpdateDownload(HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(http)
{ }

UpdateDownload::~UpdateDownload()
{
    // The order matters: the request goes first so that no handler queues more work, then the
    // queued jobs, which use this object and m_fd, are drained. The descriptor is still open only
    // if finish has not closed it.
    delete m_request;
    m_queue.drain();
    if (m_fd >= 0)
        ::close(m_fd);
}

void UpdateDownload::start(const QUrl &url, const QString &destination, std::function<void(double)> progress, Done done)
{
    m_progress = std::move(progress);
    m_done = std::move(done);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, O_TRUNC drops earlier
    // content, and 0600 limits the file to its owner.
    m_fd = ::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    if (m_fd < 0) {
        const QString reason = errnoText(errno);
        // Queued, so the failure is handled after start has returned.
        QMetaObject::invokeMethod(
            this, [this, reason] { fail(reason); }, Qt::QueuedConnection);
        return;
    }
    // The context of the stream: deleting it lets go of the request without deleting the download.
    m_request = new QObject(this);
    HttpStreamHandlers handlers;
    handlers.onHead = [this](const HttpHead &head) { onHead(head); };
    handlers.onData = [this](const QByteArray &piece) { return onData(piece); };
    handlers.onFinished = [this](const std::optional<HttpError> &error) { onFinished(error); };
    m_http.stream(request(url), m_request, std::move(handlers));
}

void UpdateDownload::onHead(const HttpHead &head)
{
    m_head = head;
}

bool UpdateDownload::onData(const QByteArray &piece)
{
    if (m_finished)
        return false;
    // A refusal's body is kept for the message and never written to the file. Past kRefusalBytes
    // the message is made without waiting for the rest.
    if (m_head.status != 200) {
        m_buffer += piece;
        if (m_buffer.size() <= kRefusalBytes)
            return true;
        fail(refusalMessage());
        return false;
    }
    m_received += piece.size();
    // An announced excess stops at the first piece, an unannounced one when the count passes the
    // cap. Exactly 512 MiB is allowed.
    if (m_received > kMaxBytes || m_head.expectedLength > kMaxBytes) {
        // Whether announced or streamed without end, the excess is the server's doing.
        fail(localizedFormat(QStringLiteral("Máy chủ gửi nhiều hơn mức một bản cập nhật có thể có (%@ MB), đã dừng tải."),
                             {QString::number(kMaxBytes >> 20)}));
        return false;
    }
    m_buffer += piece;
    // With 150000 bytes buffered, two pieces of 65536 are queued and 18928 bytes stay for the next
    // call or onFinished.
    while (m_buffer.size() >= kPieceBytes) {
        writePiece(m_buffer.left(kPieceBytes));
        m_buffer.remove(0, kPieceBytes);
    }
    return true;
}

void UpdateDownload::writePiece(QByteArray piece)
{
    // A missing or zero length cannot serve as a divisor, so 1 takes its place and the fraction is
    // capped at 1.0.
    const qint64 total = m_head.expectedLength >= 2 ? m_head.expectedLength : 1;
    const MainThreadInbox::Sender sender = m_inbox.sender();
    m_queue.async([this, piece = std::move(piece), total, sender] {
        // After one failed write the later pieces are skipped, so the first reason is the one
        // kept.
        if (!m_writeError.isEmpty())
            return;
        if (!writeAll(m_fd, piece)) {
            const QString reason = errnoText(errno);
            m_writeError = reason;
            // m_finished and m_request belong to the GUI thread, so the failure is handled there.
            // If the stream has already ended, the job queued by finish reports m_writeError
            // instead.
            sender.post([this, reason] {
                if (m_finished)
                    return;
                // The QPointer becomes null here, so the destructor's delete does nothing.
                delete m_request;
                fail(reason);
            });
            return;
        }
        m_written += piece.size();
        const double fraction = std::min(1.0, double(m_written) / double(total));
        sender.post([this, fraction] {
            // Pieces written before a successful end still count; after a failure none do.
            if (!m_failed && m_progress)
                m_progress(fraction);
        });
    });
}

void UpdateDownload::onFinished(const std::optional<HttpError> &error)
{
    if (m_finished)
        return;
    if (error) {
        fail(error->message);
        return;
    }
    if (m_head.status != 200) {
        fail(refusalMessage());
        return;
    }
    // A negative length means none was announced, and then a cut body cannot be told from the
    // count.
    if (m_head.expectedLength >= 0 && m_received != m_head.expectedLength) {
        fail(localized(QStringLiteral("Bản cập nhật tải về không trọn vẹn.")));
        return;
    }
    // The last, shorter piece must be queued before finish queues the close.
    if (!m_buffer.isEmpty())
        writePiece(std::exchange(m_buffer, {}));
    finish(UpdateStatus());
}

QString UpdateDownload::refusalMessage() const
{
    // JSON cut at the limit does not parse; the object is then empty and the status message below
    // is used.
    const QJsonDocument document = QJsonDocument::fromJson(m_buffer.left(kRefusalBytes));
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (error.isString() && !error.toString().trimmed().isEmpty())
        return Manifest::shownText(error.toString(), true);
    return localizedFormat(QStringLiteral("Máy chủ cập nhật trả về lỗi %@."), {QString::number(m_head.status)});
}

void UpdateDownload::finish(const UpdateStatus &result)
{
    if (m_finished)
        return;
    // The first result wins. Both flags are set at once, so progress reports still on their way
    // are dropped after a failure.
    m_finished = true;
    m_failed = !result.ok();
    const MainThreadInbox::Sender sender = m_inbox.sender();
    m_queue.async([this, result, sender] {
        UpdateStatus outcome = result;
        // The stream may have ended well while a write failed; that is known only here, behind all
        // the writes.
        if (outcome.ok() && !m_writeError.isEmpty())
            outcome = updateError(m_writeError);
        // close can report a late write error, which counts unless there is an earlier reason. The
        // exchange leaves -1, so the destructor does not close the descriptor again.
        if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0 && outcome.ok())
            outcome = updateError(errnoText(errno));
        sender.post([this, outcome] {
            if (outcome.ok() && m_progress)
                m_progress(1.0);
            if (m_done)
                m_done(outcome);
        });
    });
}

} // namespace qb

#include "moc_UpdateDownload.cpp"
