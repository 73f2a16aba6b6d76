/*
 * Runs one request in a child process and turns its output into handler calls. start checks the
 * address and the helper, launches it and writes the request frame; output then flows from
 * onOutput through readFrames to handle, which calls the handlers or ends the call. Each ending
 * goes through finish, which reports, or cancelSilently, which does not; both set m_done first, so
 * whichever comes first wins and later signals do nothing. Deletion is deferred, so the object
 * outlives the handler that ended it.
 */
#include "HttpCall.h"

#include "HttpClient.h"
#include "Loc.h"
#include "Runtime.h"

#include <QFileInfo>
#include <QProcess>

namespace qb {
namespace {

using fetch::Reason;

QString timeoutMessage()
{
    return localized(QStringLiteral("Hết thời gian chờ máy chủ phản hồi."));
}

// What went wrong, in the interface language; the network library's own text (English only)
// goes to the log.
HttpError errorOf(const fetch::Failure &failure, const QUrl &url)
{
    // Two passes over the reason: the insecure ones return before the log line and get their own
    // kind, the rest are logged and become transport errors.
    const auto transport = [](const QString &text) { return HttpError{HttpError::Kind::transport, text}; };
    switch (failure.reason) {
    case Reason::insecureAddress:
        return {HttpError::Kind::insecure,
                localizedFormat(QStringLiteral("Chỉ chấp nhận kết nối HTTPS: %@"), {failure.detail})};
    case Reason::insecureRedirect:
        // `detail` is the address as the server gave it and may be blank, which would leave the
        // message ending in nothing.
        if (failure.detail.trimmed().isEmpty())
            return {HttpError::Kind::insecure,
                    localized(QStringLiteral("Máy chủ chuyển hướng sang một chỗ không phải địa chỉ HTTPS."))};
        return {HttpError::Kind::insecure,
                localizedFormat(QStringLiteral("Máy chủ chuyển hướng sang địa chỉ không an toàn: %@"), {failure.detail})};
    default: break;
    }
    qInfo("HTTP %s: %s", qPrintable(url.toDisplayString()), qPrintable(failure.detail));
    switch (failure.reason) {
    case Reason::refused: return transport(localized(QStringLiteral("Máy chủ từ chối kết nối.")));
    case Reason::closedEarly: return transport(localized(QStringLiteral("Máy chủ đóng kết nối trước khi gửi xong.")));
    case Reason::hostNotFound: return transport(localized(QStringLiteral("Không tìm thấy máy chủ.")));
    case Reason::tlsFailed: return transport(localized(QStringLiteral("Không lập được kết nối an toàn với máy chủ.")));
    case Reason::networkDown: return transport(localized(QStringLiteral("Mạng đang không dùng được.")));
    case Reason::proxy: return transport(localized(QStringLiteral("Không kết nối được qua proxy.")));
    case Reason::timedOut: return transport(timeoutMessage());
    case Reason::notUnpacked:
        return transport(localized(QStringLiteral("Câu trả lời nén của máy chủ không giải nén được hoặc giải nén ra quá lớn.")));
    default: break;
    }
    // Garbled or undecodable answers, unknown protocols and everything else the helper reports.
    return transport(localizedFormat(QStringLiteral("Câu trả lời của máy chủ không đọc được (lỗi mạng %@)."),
                                     {QString::number(failure.code)}));
}

} // namespace

HttpCall::HttpCall(QString helper, HttpRequest request, QObject *context, HttpStreamHandlers handlers,
                   QObject *parent)
    : QObject(parent)
    , m_helper(std::move(helper))
    , m_request(std::move(request))
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_handlers(std::move(handlers))
{
    // The context's end cancels the request without onFinished, as its receiver no longer exists.
    if (context)
        connect(context, &QObject::destroyed, this, &HttpCall::cancelSilently);
}

HttpCall::~HttpCall()
{
    endHelper();
}

// Must be called once, after construction. Failures found here are reported through failLater, so
// onFinished never runs inside this call.
void HttpCall::start()
{
    if (!HttpClient::isAllowedAddress(m_request.url)) {
        failLater(HttpError::Kind::insecure,
                  localizedFormat(QStringLiteral("Chỉ chấp nhận kết nối HTTPS: %@"), {m_request.url.toDisplayString()}));
        return;
    }
    if (!QFileInfo(m_helper).isExecutable()) {
        failLater(HttpError::Kind::transport,
                  localizedFormat(QStringLiteral("Không tìm thấy chương trình phụ %@ cạnh Quillbrook; hãy cài lại Quillbrook"),
                                  {HttpClient::helperName()}));
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(m_helper);
    // The helper's own warnings belong in the program's log.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &HttpCall::onOutput);
    connect(m_process, &QProcess::finished, this, &HttpCall::onHelperEnded);
    // QProcess does not emit `finished` when a program fails to start, so that case is routed to
    // the same handler by hand. Other errors are left to `finished` or the time-outs.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onHelperEnded();
    });
    fetch::RequestOptions options;
    options.plainLoopback = HttpClient::isPlainHttpAllowedForLoopback();
    options.trust = HttpClient::extraTrustedCertificates();
    m_process->start(QIODevice::ReadWrite);
    // The process may still be starting; QProcess holds the bytes until it can pass them on. The
    // write channel stays open, since closing it means cancel.
    m_process->write(fetch::encodeFrame(fetch::FrameType::request, fetch::encodeRequest(m_request, options)));
    restartTimeout();
    if (m_request.deadline > Seconds::zero())
        m_deadline.start(scheduler(), m_request.deadline, this,
                         [this] { fail(HttpError::Kind::timeout, timeoutMessage()); });
}

// Starts the idle time-out afresh; called at the start and on progress, head and data frames. The
// deadline is never restarted, so steady data cannot extend it.
void HttpCall::restartTimeout()
{
    if (m_done)
        return;
    m_timeout.start(scheduler(), m_request.timeout, this, [this] { fail(HttpError::Kind::timeout, timeoutMessage()); });
}

void HttpCall::onOutput()
{
    if (!readFrames())
        failStopped();
}

// Returns false when the output is malformed, and true when there is nothing left to do. The whole
// frames ahead of the malformed part are still handled first.
bool HttpCall::readFrames()
{
    if (m_done || !m_process)
        return true;
    m_pending += m_process->readAllStandardOutput();
    QList<fetch::Frame> frames;
    const bool wellFormed = fetch::takeFrames(m_pending, frames);
    for (const fetch::Frame &frame : frames) {
        // A handler may have ended the call in the middle of the batch; the frames after that must
        // not reach it.
        if (m_done)
            return true;
        handle(frame);
    }
    return wellFormed;
}

void HttpCall::handle(const fetch::Frame &frame)
{
    switch (frame.type) {
    case fetch::FrameType::progress: restartTimeout(); return;
    case fetch::FrameType::head: {
        restartTimeout();
        const auto head = fetch::decodeHead(frame.payload);
        // The order matters: a head that cannot be decoded does not set m_headSent, so a later
        // good one still gets through, while a second good head is dropped.
        if (!head || std::exchange(m_headSent, true))
            return;
        if (m_handlers.onHead)
            m_handlers.onHead(*head);
        return;
    }
    case fetch::FrameType::data:
        restartTimeout();
        deliver(frame.payload);
        return;
    case fetch::FrameType::done: finish(std::nullopt); return;
    case fetch::FrameType::failure:
        if (const auto failure = fetch::decodeFailure(frame.payload)) {
            const HttpError error = errorOf(*failure, m_request.url);
            fail(error.kind, error.message);
            return;
        }
        failStopped();
        return;
    case fetch::FrameType::request: failStopped(); return;
    }
}

// Returns whether the call goes on. A handler that returns false stops it with no onFinished; one
// that returns true may still have ended it indirectly, for instance by destroying the context,
// hence the look at m_done.
bool HttpCall::deliver(const QByteArray &piece)
{
    if (piece.isEmpty() || !m_handlers.onData)
        return true;
    if (m_handlers.onData(piece))
        return !m_done;
    cancelSilently();
    return false;
}

void HttpCall::onHelperEnded()
{
    if (m_done)
        return;
    if (m_process && m_process->error() == QProcess::FailedToStart) {
        fail(HttpError::Kind::transport,
             localizedFormat(QStringLiteral("Không chạy được %@"), {HttpClient::helperName()}));
        return;
    }
    // Output may still be unread when the process ends, the end frame included. If that frame is
    // found, the call is done and failStopped does nothing; otherwise the helper stopped too soon.
    readFrames();
    failStopped();
}

// The helper ended, or spoke out of turn, before its end frame.
void HttpCall::failStopped()
{
    if (m_done)
        return;
    qInfo("HTTP %s: the helper ended without an answer", qPrintable(m_request.url.toDisplayString()));
    fail(HttpError::Kind::transport,
         localizedFormat(QStringLiteral("Chương trình phụ %@ dừng giữa chừng."), {HttpClient::helperName()}));
}

void HttpCall::failLater(HttpError::Kind kind, const QString &message)
{
    // Answer in a later turn, as for every other outcome.
    QMetaObject::invokeMethod(
        this, [this, kind, message] { fail(kind, message); }, Qt::QueuedConnection);
}

void HttpCall::fail(HttpError::Kind kind, const QString &message)
{
    finish(HttpError{kind, message});
}

void HttpCall::finish(const std::optional<HttpError> &error)
{
    if (m_done)
        return;
    // Set before the helper is ended and the handler called, so anything they trigger that comes
    // back here returns at once.
    m_done = true;
    endHelper();
    // m_context is null both when no context was given and when it was destroyed; m_hasContext
    // tells the two apart, and only the second drops the callback.
    if (m_handlers.onFinished && (!m_hasContext || m_context))
        m_handlers.onFinished(error);
    deleteLater();
}

void HttpCall::cancelSilently()
{
    if (m_done)
        return;
    m_done = true;
    endHelper();
    deleteLater();
}

// Also runs from the destructor, and may run twice: the exchange leaves m_process null, so the
// second call just cancels the timers.
void HttpCall::endHelper()
{
    m_timeout.cancel();
    m_deadline.cancel();
    if (!m_process)
        return;
    QProcess *process = std::exchange(m_process, nullptr);
    // Without this, the kill below would come back as onHelperEnded on a call that is finished or
    // being destroyed.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The helper goes with its last frame or at once when killed; the process object waits for
    // that end, so it is never destroyed while the helper still runs.
    process->setParent(nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->closeWriteChannel();
    process->kill();
}

} // namespace qb

#include "moc_HttpCall.cpp"
