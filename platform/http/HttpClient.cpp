#include "HttpClient.h"

#include "HttpCall.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <memory>

namespace qb {
namespace {
bool g_plainLoopbackAllowed = false;
QList<QSslCertificate> g_extraTrusted;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

HttpClient &HttpClient::shared()
{
    static HttpClient *instance = new HttpClient;
    return *instance;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // The answers of this program are never reused: nothing is cached.
    m_manager->setCache(nullptr);
}

void HttpClient::setPlainHttpAllowedForLoopback(bool allowed)
{
    g_plainLoopbackAllowed = allowed;
}

void HttpClient::setExtraTrustedCertificates(const QList<QSslCertificate> &certificates)
{
    g_extraTrusted = certificates;
}

QList<QSslCertificate> HttpClient::extraTrustedCertificates()
{
    return g_extraTrusted;
}

bool HttpClient::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return g_plainLoopbackAllowed && scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

void HttpClient::fetch(const HttpRequest &request, QObject *context, std::function<void(const HttpResult &)> done)
{
    auto result = std::make_shared<HttpResult>();
    auto finish = [result, done = std::move(done)](const std::optional<HttpError> &error) {
        result->error = error;
        done(*result);
    };
    const qint64 cap = request.maxBodyBytes;
    HttpStreamHandlers handlers;
    handlers.onHead = [result](const HttpHead &head) { result->response.head = head; };
    handlers.onData = [result, cap, finish](const QByteArray &piece) {
        QByteArray &body = result->response.body;
        if (cap < 0) {
            body += piece;
            return true;
        }
        // Keep one byte past the cap, so the caller can tell a body that was cut short.
        body += piece.left(std::max<qint64>(0, cap + 1 - body.size()));
        if (body.size() <= cap)
            return true;
        finish(std::nullopt);
        return false;
    };
    handlers.onFinished = finish;
    stream(request, context, std::move(handlers));
}

void HttpClient::stream(const HttpRequest &request, QObject *context, HttpStreamHandlers handlers)
{
    auto *call = new HttpCall(*m_manager, request, context, std::move(handlers), this);
    call->start();
}

} // namespace qb
