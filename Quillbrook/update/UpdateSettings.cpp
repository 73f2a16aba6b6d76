/*
 * Reads the update addresses from the settings store, with one shared rule for falling back to the
 * default.
 */
#include "UpdateSettings.h"

#include "DefaultsStore.h"

namespace qb::UpdateSettings {
namespace {
QUrl urlSetting(const DefaultsStore &store, const QString &key, const QString &fallback)
{
    const QUrl url(store.string(key, fallback), QUrl::StrictMode);
    // Text such as "updates/a.json" parses as a valid URL but is relative, so it needs the second
    // test.
    return url.isValid() && !url.isRelative() ? url : QUrl(fallback);
}
} // namespace

QUrl productPageURL()
{
    return QUrl(QStringLiteral(QB_PRODUCT_PAGE_URL));
}

QUrl manifestURL(const DefaultsStore &store)
{
    return urlSetting(store, manifestURLKey, defaultManifestURL);
}

QUrl downloadURL(const DefaultsStore &store)
{
    return urlSetting(store, downloadURLKey, defaultDownloadURL);
}

} // namespace qb::UpdateSettings
