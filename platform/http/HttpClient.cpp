/*
 * Starts requests and holds the settings they share. stream makes an HttpCall that runs and
 * deletes itself; fetch is built on stream, gathering head and body into one result and handing it
 * over at the end. The settings are globals of the process, not of a client: the helper path is
 * read when a call is created, the others when it starts, so a change does not reach requests
 * already running.
 */
#include "HttpClient.h"

#include "FetchProtocol.h"
#include "HttpCall.h"

#include <QCoreApplication>
#include <memory>

namespace qb {
namespace {
bool g_plainLoopbackAllowed = false;
QList<QByteArray> g_extraTrusted;
QString g_helperProgram;
} // namespace

// Created on first use and never deleted, so no destructor runs during static teardown at exit.
HttpClient &HttpClient::shared()
{
    static HttpClient *instance = new HttpClient;
    return *instance;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
{ }

QString HttpClient::helperName()
{
    return QStringLiteral("quillbrook-fetch");
}

// The default path needs a QCoreApplication to exist, as it is built from the application's
// directory.
QString HttpClient::helperProgram()
{
    if (!g_helperProgram.isEmpty())
        return g_helperProgram;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + helperName();
}

void HttpClient::setHelperProgram(const QString &path)
{
    g_helperProgram = path;
}

void HttpClient::setPlainHttpAllowedForLoopback(bool allowed)
{
    g_plainLoopbackAllowed = allowed;
}

bool HttpClient::isPlainHttpAllowedForLoopback()
{
    return g_plainLoopbackAllowed;
}

void HttpClient::setExtraTrustedCertificates(const QList<QByteArray> &pemCertificates)
{
    g_extraTrusted = pemCertificates;
}

QList<QByteArray> HttpClient::extraTrustedCertificates()
{
    return g_extraTrusted;
}

bool HttpClient::isAllowedAddress(const QUrl &url)
{
    return fetch::isAllowedAddress(url, g_plainLoopbackAllowed);
}

void HttpClient::fetch(const HttpRequest &request, QObject *context, std::function<void(const HttpResult &)> done)
{
    // Shared by the three handlers, which outlive this function; it goes when the call drops them.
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
        // Going past the cap counts as success. Returning false makes the call end silently,
        // without onFinished, so `done` has to be called here and still runs once.
        finish(std::nullopt);
        return false;
    };
    handlers.onFinished = finish;
    stream(request, context, std::move(handlers));
}

void HttpClient::stream(const HttpRequest &request, QObject *context, HttpStreamHandlers handlers)
{
    // The client is the parent: destroying it destroys its running calls, which end their helpers
    // without calling onFinished.
    auto *call = new HttpCall(helperProgram(), request, context, std::move(handlers), this);
    call->start();
}

} // namespace qb

#include "moc_HttpClient.cpp"
