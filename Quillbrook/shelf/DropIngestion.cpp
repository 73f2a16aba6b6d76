/*
 * Turns the mime data of a drop into one kind of content, and writes content that has no file of
 * its own into a folder. readDrop only reads and decides; the DropFiles functions build the bytes
 * in memory and pass them to save, which picks the free name and does the disk work. The two
 * halves meet in the caller, which hands the link, image or text from DropContent to the matching
 * writer.
 */
#include "DropIngestion.h"

#include "FreeName.h"
#include "Localized.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>

namespace qb {
namespace {

// Tries Qt's ready-made image first, then decodes the raw formats one by one until one gives an
// image. A format that is announced but cannot be decoded is passed over, and a null image means
// that none worked.
QImage imageOf(const QMimeData &data)
{
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull())
            return image;
    }
    const QStringList preferred{QStringLiteral("image/png"), QStringLiteral("image/tiff")};
    // PNG and TIFF are tried before other image types whatever order the source lists them in; the
    // contains check keeps them from being tried twice.
    QStringList formats = preferred;
    for (const QString &format : data.formats()) {
        if (format.startsWith(QLatin1String("image/")) && !formats.contains(format))
            formats.append(format);
    }
    for (const QString &format : formats) {
        if (!data.hasFormat(format))
            continue;
        QByteArray bytes = data.data(format);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

// Returns the path written, or nothing for an empty folder or a failed step. The empty check
// matters because QDir("") means the current directory, so the file would land there.
std::optional<QString> save(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(freeName(folder, name));
    QSaveFile file(path);
    // QSaveFile puts the file in place only on commit, so a short write or a full disk leaves no
    // partial file under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    return path;
}

// A desktop-entry value: one line, backslashes escaped.
QString entryValue(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return text;
}

} // namespace

DropContent readDrop(const QMimeData &data, bool hasPromises)
{
    DropContent content;
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            content.files.append(url);
    }
    // One local file is enough to decide the kind, and the other URLs of the drop are then left
    // out: a web link followed by a local file gives `files` with one entry.
    if (!content.files.isEmpty()) {
        content.kind = DropContent::Kind::files;
        return content;
    }
    if (hasPromises) {
        content.kind = DropContent::Kind::promises;
        return content;
    }
    // Only the first URL can become the link. If it is invalid, the drop is still examined for an
    // image and then for text.
    if (!urls.isEmpty() && urls.first().isValid() && !urls.first().isLocalFile()) {
        content.kind = DropContent::Kind::link;
        content.link = urls.first();
        return content;
    }
    content.image = imageOf(data);
    if (!content.image.isNull()) {
        content.kind = DropContent::Kind::image;
        return content;
    }
    if (data.hasText() && !data.text().isEmpty()) {
        content.kind = DropContent::Kind::text;
        content.text = data.text();
    }
    return content;
}

namespace DropFiles {

QString timestamp(const QDateTime &now)
{
    return now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString linkFileName(const QUrl &link)
{
    // The host comes from outside: no separators, control characters or leading dots (which
    // would hide the file or name "." and ".."), and a length every file system takes.
    QString host;
    for (const QChar c : link.host()) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            host.append(QLatin1Char('_'));
        else
            host.append(c);
    }
    while (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    host.truncate(120);
    if (host.isEmpty())
        host = localized(QStringLiteral("Liên kết"));
    return host + QStringLiteral(".desktop");
}

std::optional<QString> writeLink(const QUrl &link, const QString &folder)
{
    if (!link.isValid() || link.isLocalFile())
        return std::nullopt;
    const QString name = linkFileName(link);
    const QString address = QString::fromLatin1(link.toEncoded(QUrl::FullyEncoded));
    // chopped(8) takes off ".desktop", which is eight characters, so "example.org.desktop" is
    // shown as "example.org". The name comes from linkFileName, not from the number freeName may
    // add.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Link\nName=") + entryValue(name.chopped(8))
        + QStringLiteral("\nURL=") + entryValue(address) + QStringLiteral("\nIcon=text-html\n");
    return save(folder, name, entry.toUtf8());
}

std::optional<QString> writeImage(const QImage &image, const QString &folder, const QString &stamp)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before save, so an image that cannot become PNG never creates a file.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return save(folder, localizedFormat(QStringLiteral("Ảnh %@.png"), {stamp}), png);
}

std::optional<QString> writeText(const QString &text, const QString &folder, const QString &stamp)
{
    return save(folder, localizedFormat(QStringLiteral("Văn bản %@.txt"), {stamp}), text.toUtf8());
}

} // namespace DropFiles
} // namespace qb
