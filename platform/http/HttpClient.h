#pragma once

#include "HttpTypes.h"

#include <QObject>
#include <QSslCertificate>

class QNetworkAccessManager;

namespace qb {

// The program's HTTP client. Only HTTPS with certificate checks is spoken; a redirect is
// followed only to another HTTPS address. Every callback runs on the GUI thread and is dropped
// when its context object is gone (the request is then cancelled).
class HttpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)
public:
    static HttpClient &shared();
    explicit HttpClient(QObject *parent = nullptr);

    // Loads the whole answer (up to the request's body cap).
    void fetch(const HttpRequest &request, QObject *context, std::function<void(const HttpResult &)> done);
    // Hands the body over piece by piece as it arrives, for large downloads and progress.
    void stream(const HttpRequest &request, QObject *context, HttpStreamHandlers handlers);

    // Tests only: plain HTTP to a loopback address is let through so a test can run its own
    // server. Redirects still have to go to HTTPS.
    static void setPlainHttpAllowedForLoopback(bool allowed);
    static bool isAllowedAddress(const QUrl &url);
    // Tests only: certificates trusted besides the system's, for a test's own HTTPS server.
    static void setExtraTrustedCertificates(const QList<QSslCertificate> &certificates);
    static QList<QSslCertificate> extraTrustedCertificates();

private:
    QNetworkAccessManager *m_manager;
};

} // namespace qb
