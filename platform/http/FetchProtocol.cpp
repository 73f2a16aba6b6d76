/*
 * Turns requests, heads and failures into framed messages and back, for two processes joined by a
 * pipe. A sender builds a JSON payload with one of the encoders and wraps it with encodeFrame; a
 * receiver appends what it reads to a buffer, lets takeFrames cut whole frames off it, and passes
 * each payload to the decoder for its type. The decoders return nullopt for a payload that is not
 * a JSON object, while most missing fields fall back to defaults. The address rule lives here too,
 * so both sides can apply the same one.
 */
#include "FetchProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <arpa/inet.h>

namespace qb::fetch {
namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> objectOf(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The byte comes off the wire, so the cast may give a value that names no enumerator; such a value
// matches no case and falls through to false. A new frame type must be added here, or takeFrames
// rejects it as malformed.
bool isFrameType(char type)
{
    switch (FrameType(type)) {
    case FrameType::request:
    case FrameType::progress:
    case FrameType::head:
    case FrameType::data:
    case FrameType::done:
    case FrameType::failure: return true;
    }
    return false;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

} // namespace

bool isAllowedAddress(const QUrl &url, bool plainLoopback)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return plainLoopback && scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

// A 300-byte payload gives a 305-byte frame whose length bytes are 00 00 01 2C. The size is not
// checked here: a payload above kMaxPayload is refused by takeFrames at the other end.
QByteArray encodeFrame(FrameType type, const QByteArray &payload)
{
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    frame[0] = char(type);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data() + 1);
    return frame + payload;
}

// On false, the frames before the malformed one are already in `frames` but still in `buffer` too,
// so the stream cannot be resumed from there.
bool takeFrames(QByteArray &buffer, QList<Frame> &frames)
{
    qsizetype at = 0;
    while (buffer.size() - at >= kHeaderBytes) {
        const char type = buffer.at(at);
        const qsizetype length = qFromBigEndian<quint32>(buffer.constData() + at + 1);
        if (!isFrameType(type) || length > kMaxPayload)
            return false;
        // The payload has not fully arrived: its header stays in the buffer and is parsed again on
        // the next call.
        if (buffer.size() - at - kHeaderBytes < length)
            break;
        frames.append({FrameType(type), buffer.mid(at + kHeaderBytes, length)});
        at += kHeaderBytes + length;
    }
    // Removed once after the loop, not per frame. With 12 bytes buffered and a first frame of 5 +
    // 4, `at` stops at 9 and the last 3 bytes move to the front.
    buffer.remove(0, at);
    return true;
}

QByteArray encodeRequest(const HttpRequest &request, const RequestOptions &options)
{
    QJsonArray headers;
    // An array of pairs, not an object, keeps the order of the headers and repeated names.
    for (const auto &[name, value] : request.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    QJsonArray trust;
    for (const QByteArray &pem : options.trust)
        trust.append(QString::fromLatin1(pem));
    return compact({{QStringLiteral("url"), QString::fromUtf8(request.url.toEncoded())},
                    {QStringLiteral("method"), QString::fromLatin1(request.method)},
                    {QStringLiteral("headers"), headers},
                    {QStringLiteral("body"), QString::fromLatin1(request.body.toBase64())},
                    {QStringLiteral("plainLoopback"), options.plainLoopback},
                    {QStringLiteral("trust"), trust}});
}

std::optional<std::pair<HttpRequest, RequestOptions>> decodeRequest(const QByteArray &payload)
{
    const auto object = objectOf(payload);
    if (!object)
        return std::nullopt;
    HttpRequest request;
    request.url = QUrl::fromEncoded(object->value(QLatin1String("url")).toString().toUtf8(), QUrl::StrictMode);
    request.method = object->value(QLatin1String("method")).toString().toLatin1();
    request.body = QByteArray::fromBase64(object->value(QLatin1String("body")).toString().toLatin1());
    for (const QJsonValue &header : object->value(QLatin1String("headers")).toArray()) {
        const QJsonArray pair = header.toArray();
        request.headers.append({pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
    }
    RequestOptions options;
    options.plainLoopback = object->value(QLatin1String("plainLoopback")).toBool();
    for (const QJsonValue &pem : object->value(QLatin1String("trust")).toArray())
        options.trust.append(pem.toString().toLatin1());
    // The method is the one field whose absence fails the decoding. A bad URL passes through as an
    // invalid QUrl, which isAllowedAddress refuses.
    if (request.method.isEmpty())
        return std::nullopt;
    return std::pair{request, options};
}

QByteArray encodeHead(const HttpHead &head)
{
    return compact({{QStringLiteral("status"), head.status}, {QStringLiteral("length"), head.expectedLength}});
}

std::optional<HttpHead> decodeHead(const QByteArray &payload)
{
    const auto object = objectOf(payload);
    if (!object)
        return std::nullopt;
    HttpHead head;
    head.status = object->value(QLatin1String("status")).toInt(-1);
    head.expectedLength = object->value(QLatin1String("length")).toInteger(-1);
    return head;
}

QByteArray encodeFailure(const Failure &failure)
{
    return compact({{QStringLiteral("reason"), int(failure.reason)},
                    {QStringLiteral("code"), failure.code},
                    {QStringLiteral("detail"), failure.detail}});
}

std::optional<Failure> decodeFailure(const QByteArray &payload)
{
    const auto object = objectOf(payload);
    if (!object)
        return std::nullopt;
    const int reason = object->value(QLatin1String("reason")).toInt(-1);
    // Reasons travel as numbers, so both programs must share the enum's order, and this range
    // holds only while `refused` is first and `notUnpacked` last. A missing reason reads as -1 and
    // is rejected.
    if (reason < int(Reason::refused) || reason > int(Reason::notUnpacked))
        return std::nullopt;
    return Failure{Reason(reason), object->value(QLatin1String("code")).toInt(),
                   object->value(QLatin1String("detail")).toString()};
}

} // namespace qb::fetch
