#pragma once

#include <QString>
#include <QUrl>

namespace qb {

class DefaultsStore;

// Where self-update talks to: the manifest and the download endpoint, each a setting of the
// program with its default. A stored value that is not an absolute URL reads as the default.
namespace UpdateSettings {

inline const QString manifestURLKey = QStringLiteral("UpdateChecker.manifestURL");
inline const QString downloadURLKey = QStringLiteral("UpdateChecker.downloadURL");
inline const QString defaultManifestURL = QStringLiteral("https://updates.quillbrook.app/updates/quillbrook.json");
inline const QString defaultDownloadURL = QStringLiteral("https://updates.quillbrook.app/api/download");

// The product web page the update window offers after a failure (a setting of the build).
QUrl productPageURL();

QUrl manifestURL(const DefaultsStore &store);
QUrl downloadURL(const DefaultsStore &store);

} // namespace UpdateSettings
} // namespace qb
