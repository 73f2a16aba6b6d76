#include "Manifest.h"

#include "HttpClient.h"
#include "Loc.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qb {
namespace Manifest {
namespace {

UpdateError decodingError()
{
    return UpdateError{kDecodingErrorDomain, 0,
                       localized(QStringLiteral("Dữ liệu phiên bản không đúng định dạng."))};
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// An optional member: absent and null both mean none; anything but a string fails.
bool readOptional(const QJsonObject &object, QLatin1String key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

HttpRequest request(const QUrl &url, double timeout)
{
    HttpRequest out;
    out.url = url;
    out.method = QByteArrayLiteral("GET");
    out.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    out.timeout = timeout;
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
    if (out.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        out.remove(0, 1);
    return out;
}

ManifestResult decode(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return decodingError();
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    std::optional<QString> notes;
    std::optional<QString> minimum;
    if (!version.isString() || !readOptional(object, QLatin1String("notes"), notes)
        || !readOptional(object, QLatin1String("minimumSystemVersion"), minimum))
        return decodingError();
    return ReleaseInfo{normalizeVersion(version.toString()), notes.value_or(QString()), minimum};
}

ManifestResult fromHttpResult(const HttpResult &result)
{
    if (result.error)
        return UpdateError{kNetworkErrorDomain, int(result.error->kind), result.error->message};
    if (result.response.head.status != 200)
        return updateError(localized(QStringLiteral("Máy chủ chưa có thông tin phiên bản.")));
    return decode(result.response.body);
}

} // namespace Manifest

void fetchManifest(HttpClient &http, const QUrl &url, QObject *context,
                   std::function<void(const ManifestResult &)> done, double timeout)
{
    http.fetch(Manifest::request(url, timeout), context,
               [done = std::move(done)](const HttpResult &result) { done(Manifest::fromHttpResult(result)); });
}

} // namespace qb
