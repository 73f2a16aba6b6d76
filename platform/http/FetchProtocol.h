#pragma once

#include "HttpTypes.h"

#include <QByteArray>
#include <QList>
#include <optional>

// What the HTTPS helper (`quillbrook-fetch`) and the program that starts it agree on. The
// helper reads one request frame on its standard input, then answers on its standard output
// with frames as the exchange goes: any number of progress, head and data frames, then one
// end frame, and exits. Closing its standard input cancels the request.
//
// A frame is one type byte, the payload's length as 4 bytes (big-endian), then the payload.
namespace qb::fetch {

enum class FrameType : char {
    request = 'Q', // JSON: url, method, headers, body (base64), plainLoopback, trust (PEM list)
    progress = 'P', // empty: a sign of progress without data (connected, sent, redirected)
    head = 'H', // JSON: status, length
    data = 'D', // raw body bytes
    done = 'F', // empty: the body is whole
    failure = 'E', // JSON: reason, code, detail
};

// Why a request failed, as the helper saw it; the program words it for the user.
enum class Reason {
    refused,
    closedEarly,
    hostNotFound,
    tlsFailed,
    networkDown,
    proxy,
    timedOut,
    unreadable, // garbled or undecodable answer, or any other error; `code` says which
    insecureAddress,
    insecureRedirect, // `detail` is the address redirected to, as the server gave it
    notUnpacked, // a compressed body that does not unpack, or unpacks past the library's limit
};

struct Failure {
    Reason reason = Reason::unreadable;
    int code = 0; // the network library's own error number
    QString detail; // English text for the log, or the refused address
};

struct Frame {
    FrameType type;
    QByteArray payload;
};

// What the helper needs besides the request itself.
struct RequestOptions {
    bool plainLoopback = false; // plain HTTP to a loopback address is let through (tests)
    QList<QByteArray> trust; // PEM certificates trusted besides the system's (tests)
};

constexpr qsizetype kHeaderBytes = 5;
// Larger frames are refused: no request or piece of this program comes near.
constexpr qsizetype kMaxPayload = qsizetype(64) << 20;
// The most body bytes one data frame carries, and the most the helper lets the network library
// read ahead of what it has written: a body of any size arrives in pieces this large, at the
// pace the program takes them.
constexpr qsizetype kDataPieceBytes = qsizetype(1) << 20;

// Only HTTPS, or plain HTTP to a loopback address when `plainLoopback` allows it.
bool isAllowedAddress(const QUrl &url, bool plainLoopback);

QByteArray encodeFrame(FrameType type, const QByteArray &payload = {});
// Takes every whole frame off the front of `buffer`; false when a frame is malformed.
bool takeFrames(QByteArray &buffer, QList<Frame> &frames);

QByteArray encodeRequest(const HttpRequest &request, const RequestOptions &options);
std::optional<std::pair<HttpRequest, RequestOptions>> decodeRequest(const QByteArray &payload);

QByteArray encodeHead(const HttpHead &head);
std::optional<HttpHead> decodeHead(const QByteArray &payload);

QByteArray encodeFailure(const Failure &failure);
std::optional<Failure> decodeFailure(const QByteArray &payload);

} // namespace qb::fetch
