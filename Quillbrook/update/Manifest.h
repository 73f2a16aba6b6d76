#pragma once

#include "Clock.h"
#include "HttpTypes.h"
#include "ReleaseInfo.h"
#include "UpdateError.h"

#include <QObject>
#include <functional>
#include <variant>

namespace qb {

class HttpClient;

using ManifestResult = std::variant<ReleaseInfo, UpdateError>;

// The release manifest: a JSON object whose "version" is a string and whose "notes",
// "minimumSystemVersion" and "signature" (base64 Ed25519 over the release archive) are strings,
// null or absent; other members are ignored.
namespace Manifest {

inline constexpr Seconds kTimeout = 20s;
// The whole fetch, however steadily a server trickles bytes.
inline constexpr Seconds kDeadline = 60s;
// A manifest is a few hundred bytes; anything past this is not one.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

// The GET request for the manifest at `url`.
HttpRequest request(const QUrl &url, Seconds timeout = kTimeout);
// Reads a manifest document; a document of another shape is a decoding error.
ManifestResult decode(const QByteArray &body);
// Trims spaces and tabs from both ends, then drops one leading "v" or "V".
QString normalizeVersion(const QString &version);
// `text` without control characters and bidirectional overrides, which could reorder or hide
// what the window shows; with `keepLineBreaks`, line feeds and tabs stay.
QString shownText(const QString &text, bool keepLineBreaks);
// Turns an answer into the release or the error to report.
ManifestResult fromHttpResult(const HttpResult &result);

} // namespace Manifest

// Loads the manifest at `url`; `done` runs on the GUI thread unless `context` is gone first.
void fetchManifest(HttpClient &http, const QUrl &url, QObject *context,
                   std::function<void(const ManifestResult &)> done, Seconds timeout = Manifest::kTimeout);

} // namespace qb
