#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace qb {

struct HttpRequest {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Time without any sign of progress (connecting, sending, receiving) before the request
    // fails as timed out.
    Seconds timeout = 60s;
    // Time the whole request may take, however steadily data arrives (zero: no limit), so a
    // server trickling bytes cannot keep a request alive for ever.
    Seconds deadline = Seconds::zero();
    // The collected body stops growing once it holds more than this many bytes (-1: no cap).
    qint64 maxBodyBytes = -1;
};

struct HttpError {
    enum class Kind {
        transport, // no network, host not found, refused, TLS failure, broken stream
        timeout,
        insecure // not HTTPS, or a redirect away from HTTPS
    };
    Kind kind = Kind::transport;
    QString message; // ready to show
};

// The head of an answer: status -1 when the answer is not HTTP.
struct HttpHead {
    int status = -1;
    qint64 expectedLength = -1; // -1 when the server gives none
};

struct HttpResponse {
    HttpHead head;
    QByteArray body;
};

// Either a response or an error.
struct HttpResult {
    std::optional<HttpError> error;
    HttpResponse response;
    bool ok() const { return !error.has_value(); }
};

// Callbacks of a streamed request, all on the GUI thread. `onHead` comes once before any data;
// `onData` gets each piece of the body as it arrives (returning false stops the request with
// no further callback); `onFinished` comes last, with the error when the request failed.
struct HttpStreamHandlers {
    std::function<void(const HttpHead &)> onHead;
    std::function<bool(const QByteArray &)> onData;
    std::function<void(const std::optional<HttpError> &)> onFinished;
};

} // namespace qb
