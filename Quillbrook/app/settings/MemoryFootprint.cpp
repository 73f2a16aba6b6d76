#include "MemoryFootprint.h"

#include "ByteCountText.h"
#include "Localized.h"

#include <QFile>
#include <QLocale>

namespace qb {
namespace {

QString &statusFile()
{
    static QString path = QStringLiteral("/proc/self/status");
    return path;
}

} // namespace

void MemoryFootprint::setStatusFile(const QString &path)
{
    statusFile() = path.isEmpty() ? QStringLiteral("/proc/self/status") : path;
}

qint64 footprintBytes()
{
    QFile file(statusFile());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("RssAnon:"))
            continue;
        const QList<QByteArray> fields = line.mid(8).simplified().split(' ');
        bool ok = false;
        const qint64 kib = fields.value(0).toLongLong(&ok);
        return ok ? kib * 1024 : 0;
    }
    return 0;
}

// Memory counts in binary units (1 MB = 1024 KB), in the interface language; below a kilobyte
// the program's own byte text, since Qt words those in English only.
QString memoryCountText(qint64 bytes)
{
    bytes = qMax<qint64>(0, bytes);
    if (bytes < 1024)
        return byteCountText(bytes);
    return interfaceLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString footprintText()
{
    return memoryCountText(footprintBytes());
}

} // namespace qb
