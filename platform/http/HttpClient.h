#pragma once

#include "HttpTypes.h"

#include <QObject>

namespace qb {

// The program's HTTP client. Only HTTPS with certificate checks is spoken; a redirect is
// followed only to another HTTPS address. Each request runs in the helper `quillbrook-fetch`
// (FetchProtocol.h) beside the program, so the network library and TLS never load into this
// process; the idle time-out and the deadline are kept here. Every callback runs on the GUI
// thread and is dropped when its context object is gone (the request is then cancelled).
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

    // The helper beside the program; another one for this process (tests), empty for the default.
    static QString helperProgram();
    static void setHelperProgram(const QString &path);
    static QString helperName();

    // Tests only: plain HTTP to a loopback address is let through so a test can run its own
    // server. Redirects still have to go to HTTPS.
    static void setPlainHttpAllowedForLoopback(bool allowed);
    static bool isPlainHttpAllowedForLoopback();
    static bool isAllowedAddress(const QUrl &url);
    // Tests only: certificates (PEM) trusted besides the system's, for a test's own HTTPS server.
    static void setExtraTrustedCertificates(const QList<QByteArray> &pemCertificates);
    static QList<QByteArray> extraTrustedCertificates();
};

} // namespace qb
