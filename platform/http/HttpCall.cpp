#include "HttpCall.h"

#include "HttpClient.h"
#include "Loc.h"
#include "Runtime.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace qb {
namespace {

// What went wrong, in the interface language; Qt's own text (English only) goes to the log.
QString transportMessage(const QNetworkReply &reply)
{
    qInfo("HTTP %s: %s", qPrintable(reply.url().toDisplayString()), qPrintable(reply.errorString()));
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError: return localized(QStringLiteral("Máy chủ từ chối kết nối."));
    case QNetworkReply::RemoteHostClosedError:
        return localized(QStringLiteral("Máy chủ đóng kết nối trước khi gửi xong."));
    case QNetworkReply::HostNotFoundError: return localized(QStringLiteral("Không tìm thấy máy chủ."));
    case QNetworkReply::SslHandshakeFailedError:
        return localized(QStringLiteral("Không lập được kết nối an toàn với máy chủ."));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return localized(QStringLiteral("Mạng đang không dùng được."));
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return localized(QStringLiteral("Không kết nối được qua proxy."));
    case QNetworkReply::TimeoutError: return localized(QStringLiteral("Hết thời gian chờ máy chủ phản hồi."));
    default: break;
    }
    // Garbled or undecodable answers, unknown protocols and everything else Qt can report.
    return localizedFormat(QStringLiteral("Câu trả lời của máy chủ không đọc được (lỗi mạng %@)."),
                           {QString::number(int(reply.error()))});
}

} // namespace

HttpCall::HttpCall(QNetworkAccessManager &manager, HttpRequest request, QObject *context, HttpStreamHandlers handlers,
                   QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_request(std::move(request))
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_handlers(std::move(handlers))
{
    if (context)
        connect(context, &QObject::destroyed, this, &HttpCall::cancelSilently);
}

void HttpCall::start()
{
    if (!HttpClient::isAllowedAddress(m_request.url)) {
        const QString text
            = localizedFormat(QStringLiteral("Chỉ chấp nhận kết nối HTTPS: %@"), {m_request.url.toDisplayString()});
        // Answer in a later turn, as for every other outcome.
        QMetaObject::invokeMethod(
            this, [this, text] { fail(HttpError::Kind::insecure, text); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_request.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (const auto extra = HttpClient::extraTrustedCertificates(); !extra.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }
    for (const auto &[name, value] : m_request.headers)
        request.setRawHeader(name, value);
    m_reply = m_manager.sendCustomRequest(request, m_request.method, m_request.body);
    connect(m_reply, &QNetworkReply::redirected, this, &HttpCall::onRedirected);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpCall::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &HttpCall::restartTimeout);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpCall::restartTimeout);
    connect(m_reply, &QNetworkReply::encrypted, this, &HttpCall::restartTimeout);
    restartTimeout();
    if (m_request.deadline > Seconds::zero()) {
        m_deadline.start(scheduler(), m_request.deadline, this, [this] {
            fail(HttpError::Kind::timeout, localized(QStringLiteral("Hết thời gian chờ máy chủ phản hồi.")));
        });
    }
}

void HttpCall::restartTimeout()
{
    if (m_done)
        return;
    m_timeout.start(scheduler(), m_request.timeout, this, [this] {
        fail(HttpError::Kind::timeout, localized(QStringLiteral("Hết thời gian chờ máy chủ phản hồi.")));
    });
}

void HttpCall::onRedirected(const QUrl &target)
{
    if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        restartTimeout();
        emit m_reply->redirectAllowed();
        return;
    }
    fail(HttpError::Kind::insecure,
         localizedFormat(QStringLiteral("Máy chủ chuyển hướng sang địa chỉ không an toàn: %@"),
                         {target.toDisplayString()}));
}

bool HttpCall::sendHeadOnce()
{
    if (m_headSent)
        return true;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    m_headSent = true;
    HttpHead head;
    head.status = status.toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    head.expectedLength = length.isValid() ? length.toLongLong() : -1;
    if (m_handlers.onHead)
        m_handlers.onHead(head);
    return !m_done;
}

bool HttpCall::deliver(const QByteArray &piece)
{
    if (piece.isEmpty() || !m_handlers.onData)
        return true;
    if (m_handlers.onData(piece))
        return !m_done;
    cancelSilently();
    return false;
}

void HttpCall::onReadyRead()
{
    if (m_done || !sendHeadOnce())
        return;
    restartTimeout();
    deliver(m_reply->readAll());
}

void HttpCall::onFinished()
{
    if (m_done)
        return;
    // An HTTP answer with an error status is still an answer: the caller judges the status.
    // Only a request that got no HTTP answer at all is a transport failure.
    if (!sendHeadOnce()) {
        fail(HttpError::Kind::transport, transportMessage(*m_reply));
        return;
    }
    if (!deliver(m_reply->readAll()))
        return;
    // Errors that stand for the server's own status leave the answer to the caller; any other
    // error (a cut connection, a body that does not decode) means the body is not whole.
    const auto error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool statusError = status >= 400
        && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
    if (error != QNetworkReply::NoError && !statusError) {
        fail(HttpError::Kind::transport, transportMessage(*m_reply));
        return;
    }
    finish(std::nullopt);
}

void HttpCall::fail(HttpError::Kind kind, const QString &message)
{
    finish(HttpError{kind, message});
}

void HttpCall::finish(const std::optional<HttpError> &error)
{
    if (m_done)
        return;
    m_done = true;
    releaseReply();
    if (m_handlers.onFinished && (!m_hasContext || m_context))
        m_handlers.onFinished(error);
    deleteLater();
}

void HttpCall::cancelSilently()
{
    if (m_done)
        return;
    m_done = true;
    releaseReply();
    deleteLater();
}

void HttpCall::releaseReply()
{
    m_timeout.cancel();
    m_deadline.cancel();
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    // Deleting a reply that still runs cancels it; an explicit abort from inside one of its own
    // signals trips Qt's error bookkeeping.
    m_reply->deleteLater();
}

} // namespace qb
