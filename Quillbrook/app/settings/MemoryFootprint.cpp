#include "MemoryFootprint.h"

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

QString memoryCountText(qint64 bytes)
{
    return QLocale::system().formattedDataSize(qMax<qint64>(0, bytes), 1, QLocale::DataSizeTraditionalFormat);
}

QString footprintText()
{
    return memoryCountText(footprintBytes());
}

} // namespace qb
