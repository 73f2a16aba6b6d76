/*
 * Turns the answer to a manifest request into a release offer or an error value. fetchManifest
 * sends the request and passes the result to fromHttpResult, which settles network errors,
 * statuses and oversized bodies before decode reads the JSON. No state is kept between calls, and
 * a failure travels as the other alternative of ManifestResult, so done handles both outcomes.
 */
#include "Manifest.h"

#include "HttpClient.h"
#include "Loc.h"
#include "VersionRules.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qb {
namespace Manifest {
namespace {

UpdateError decodingError()
{
    return UpdateError{kDecodingErrorDomain, 0, localized(QStringLiteral("Dữ liệu phiên bản không đúng định dạng."))};
}

} // namespace

QString shownText(const QString &text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineBreak = u == u'\n' || u == u'\t';
        // Direction marks are format characters, not controls, so the category test below would
        // let them through.
        const bool bidi
            = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        // "a\r\nb" becomes "a\nb" with keepLineBreaks and "ab" without it: a carriage return goes
        // either way.
        if (bidi || (c.category() == QChar::Other_Control && !(keepLineBreaks && lineBreak)))
            continue;
        out.append(c);
    }
    return out;
}

namespace {

bool isSpaceOrTab(QChar c)
{
    // A tab is a control character, not a space separator, so it is named separately. Line feeds
    // are not trimmed.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// An optional member: absent and null both mean none; anything but a string fails.
bool readOptional(const QJsonObject &object, QLatin1String key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    // out stays untouched here, so the caller's empty optional stands for "none".
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

HttpRequest request(const QUrl &url, Seconds timeout)
{
    HttpRequest out;
    out.url = url;
    out.method = QByteArrayLiteral("GET");
    out.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    out.timeout = timeout;
    // The deadline is never shorter than the timeout: 20 s gives 60 s, 90 s gives 90 s.
    out.deadline = std::max(timeout, kDeadline);
    out.maxBodyBytes = kMaxBytes;
    return out;
}

QString normalizeVersion(const QString &version)
{
    qsizetype begin = 0;
    qsizetype end = version.size();
    while (begin < end && isSpaceOrTab(version[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(version[end - 1]))
        --end;
    QString out = version.mid(begin, end - begin);
    // Trimming comes first so that the "v" is at index 0: " v1.2 " gives "1.2", while "vv1" keeps
    // one "v".
    if (out.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        out.remove(0, 1);
    return out;
}

ManifestResult decode(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A JSON array parses without error too, hence the second test.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return decodingError();
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    std::optional<QString> notes;
    std::optional<QString> minimum;
    std::optional<QString> signature;
    // An absent version reads as undefined, which is not a string, so it fails here.
    if (!version.isString() || !readOptional(object, QLatin1String("notes"), notes)
        || !readOptional(object, QLatin1String("minimumSystemVersion"), minimum)
        || !readOptional(object, QLatin1String("signature"), signature))
        return decodingError();
    // A version the rules cannot read exactly is no offer: nothing is stripped to make one.
    const QString normalized = normalizeVersion(version.toString());
    if (!isWellFormedVersion(normalized))
        return decodingError();
    // This must precede the check below, which would otherwise judge the empty text as a version.
    if (minimum && minimum->isEmpty())
        minimum.reset(); // an empty minimum is no minimum
    if (minimum && !isWellFormedSystemVersion(*minimum))
        return decodingError();
    // Only the notes are filtered, as text for display; the minimum and the signature pass on
    // unchanged.
    return ReleaseInfo{normalized, shownText(notes.value_or(QString()), true), minimum, signature.value_or(QString())};
}

ManifestResult fromHttpResult(const HttpResult &result)
{
    if (result.error)
        return UpdateError{kNetworkErrorDomain, int(result.error->kind), result.error->message};
    if (result.response.head.status != 200)
        return updateError(localized(QStringLiteral("Máy chủ chưa có thông tin phiên bản.")));
    // A body of exactly kMaxBytes is still decoded.
    if (result.response.body.size() > kMaxBytes)
        return decodingError();
    return decode(result.response.body);
}

} // namespace Manifest

void fetchManifest(HttpClient &http, const QUrl &url, QObject *context,
                   std::function<void(const ManifestResult &)> done, Seconds timeout)
{
    http.fetch(Manifest::request(url, timeout), context,
               [done = std::move(done)](const HttpResult &result) { done(Manifest::fromHttpResult(result)); });
}

} // namespace qb
