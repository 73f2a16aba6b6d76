#include "NetworkCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace qb::fetch {
namespace {

Reason reasonOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return Reason::refused;
    case QNetworkReply::RemoteHostClosedError: return Reason::closedEarly;
    case QNetworkReply::HostNotFoundError: return Reason::hostNotFound;
    case QNetworkReply::SslHandshakeFailedError: return Reason::tlsFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError: return Reason::networkDown;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return Reason::proxy;
    case QNetworkReply::TimeoutError: return Reason::timedOut;
    default: return Reason::unreadable;
    }
}

} // namespace

NetworkCall::NetworkCall(QNetworkAccessManager &manager, HttpRequest request, RequestOptions options, Send send,
                         QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_request(std::move(request))
    , m_options(std::move(options))
    , m_send(std::move(send))
{ }

void NetworkCall::start()
{
    if (!isAllowedAddress(m_request.url, m_options.plainLoopback)) {
        fail(Reason::insecureAddress, 0, m_request.url.toDisplayString());
        return;
    }
    QNetworkRequest request(m_request.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!m_options.trust.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        for (const QByteArray &pem : m_options.trust)
            tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
        request.setSslConfiguration(tls);
    }
    for (const auto &[name, value] : m_request.headers)
        request.setRawHeader(name, value);
    m_reply = m_manager.sendCustomRequest(request, m_request.method, m_request.body);
    // Writing a frame blocks while the program's pipe is full; with a bounded buffer the network
    // library stops reading from the server meanwhile instead of holding the rest of the body.
    // The network thread learns the bound only once the request runs: it is given again then.
    m_reply->setReadBufferSize(kDataPieceBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { m_reply->setReadBufferSize(kDataPieceBytes); });
    const auto progress = [this] {
        if (!m_done)
            m_send(FrameType::progress, {});
    };
    connect(m_reply, &QNetworkReply::redirected, this, &NetworkCall::onRedirected);
    connect(m_reply, &QNetworkReply::readyRead, this, &NetworkCall::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &NetworkCall::onFinished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, progress);
    connect(m_reply, &QNetworkReply::downloadProgress, this, progress);
    connect(m_reply, &QNetworkReply::encrypted, this, progress);
}

void NetworkCall::onRedirected(const QUrl &target)
{
    if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        m_send(FrameType::progress, {});
        emit m_reply->redirectAllowed();
        return;
    }
    fail(Reason::insecureRedirect, 0, target.toDisplayString());
}

bool NetworkCall::sendHeadOnce()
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
    m_send(FrameType::head, encodeHead(head));
    return true;
}

void NetworkCall::onReadyRead()
{
    if (m_done || !sendHeadOnce())
        return;
    sendBody();
}

void NetworkCall::sendBody()
{
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(kDataPieceBytes);
        if (piece.isEmpty())
            return;
        m_send(FrameType::data, piece);
    }
}

void NetworkCall::onFinished()
{
    if (m_done)
        return;
    // An HTTP answer with an error status is still an answer: the program judges the status.
    // Only a request that got no HTTP answer at all is a transport failure.
    if (!sendHeadOnce()) {
        fail(reasonOf(m_reply->error()), int(m_reply->error()), m_reply->errorString());
        return;
    }
    sendBody();
    // Errors that stand for the server's own status leave the answer to the program; any other
    // error (a cut connection, a body that does not decode) means the body is not whole.
    const auto error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool statusError = status >= 400
        && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
    if (error != QNetworkReply::NoError && !statusError) {
        failAfterHead(error, status);
        return;
    }
    end(FrameType::done);
}

// The network library words some failures only by a general number: a redirect to something it
// cannot follow, and a compressed body it would not unpack.
void NetworkCall::failAfterHead(QNetworkReply::NetworkError error, int status)
{
    const QString text = m_reply->errorString();
    if (error == QNetworkReply::ProtocolUnknownError && status >= 300 && status < 400) {
        // Shown to the user: a long or garbled address (a whole data: URL) is cut to its start.
        QString place = QString::fromLatin1(m_reply->rawHeader("Location").left(200)).simplified();
        place.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        fail(Reason::insecureRedirect, int(error), place);
        return;
    }
    // The library gives no reason of its own when it stops unpacking a body that grows too large.
    if (error == QNetworkReply::UnknownContentError && m_reply->hasRawHeader("Content-Encoding")) {
        fail(Reason::notUnpacked, int(error), text);
        return;
    }
    fail(reasonOf(error), int(error), text);
}

void NetworkCall::fail(Reason reason, int code, const QString &detail)
{
    end(FrameType::failure, encodeFailure({reason, code, detail}));
}

void NetworkCall::end(FrameType type, const QByteArray &payload)
{
    if (m_done)
        return;
    m_done = true;
    if (m_reply)
        m_reply->disconnect(this);
    m_send(type, payload);
    emit finished();
}

} // namespace qb::fetch

#include "moc_NetworkCall.cpp"
