#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QMimeData;

namespace qb {

// What a drop carries, in the order a shelf takes it: the first kind present wins.
struct DropContent {
    enum class Kind { none, files, promises, link, image, text };
    Kind kind = Kind::none;
    QList<QUrl> files; // local files, in drop order
    QUrl link;
    QImage image;
    QString text;
};

// Reads a drop: local file URLs, else file promises (`hasPromises`), else a link that is not a
// local file, else an image (Qt's own, PNG, TIFF or any image type Qt reads), else non-empty text.
DropContent readDrop(const QMimeData &data, bool hasPromises);

// Files a source program writes only when asked. Linux drags carry files, so the program has no
// source of them; the receivers are there for a drag protocol that promises files.
// A receiver writes its file into `folder` on any thread and then calls `done` once, with the
// file's path or nothing when it failed.
using PromiseReceiver = std::function<void(const QString &folder, std::function<void(std::optional<QString>)> done)>;
using PromiseSource = std::function<QList<PromiseReceiver>(const QMimeData &data)>;

// The files ingestion writes into `folder`, each under a free name; nothing when writing failed.
namespace DropFiles {
// "yyyyMMdd-HHmmss" of the local time.
QString timestamp(const QDateTime &now);
// A link file the desktop opens in the browser: "<host>.desktop", or "Liên kết.desktop" for a
// link without a host. The host is made safe as a file name first.
std::optional<QString> writeLink(const QUrl &link, const QString &folder);
QString linkFileName(const QUrl &link);
// "Ảnh <stamp>.png".
std::optional<QString> writeImage(const QImage &image, const QString &folder, const QString &stamp);
// "Văn bản <stamp>.txt", UTF-8.
std::optional<QString> writeText(const QString &text, const QString &folder, const QString &stamp);
} // namespace DropFiles

} // namespace qb
