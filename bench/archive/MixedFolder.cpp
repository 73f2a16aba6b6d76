/*
 * Fills a folder with small, medium and large files whose names, sizes and bytes depend only on
 * the arguments, stopping with false at the first failed write.
 */
#include "MixedFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace qb::bench {
namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray textBlock(qsizetype size, quint32 seed)
{
    static const QByteArray words[] = {"báo cáo ", "dữ liệu ", "tháng ", "doanh thu ", "kế hoạch ", "42 ", "\n"};
    QRandomGenerator generator(seed);
    QByteArray text;
    text.reserve(size);
    // Whole words are added until the size is reached, then the excess is cut. The size counts
    // bytes, not characters.
    while (text.size() < size)
        text += words[generator.bounded(7)];
    text.truncate(size);
    return text;
}

QByteArray randomBlock(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // Fills whole 4-byte words, so a size of 10 would leave its last 2 bytes zero. The sizes used
    // here are multiples of 1024.
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray mixedBlock(int index, qsizetype size, quint32 seed)
{
    return index % 2 ? randomBlock(size, seed) : textBlock(size, seed);
}

} // namespace

bool makeMixedFolder(const QString &root, qint64 totalMiB, qint64 largeChunkMiB)
{
    qint64 written = 0;
    for (int i = 0; i < 10000; ++i) {
        const QString folder = QStringLiteral("%1/small/d%2").arg(root).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        // Sizes cycle through 1, 2 and 3 KiB, which makes 19,999 KiB over all the small files.
        const QByteArray data = textBlock(1024 + (i % 3) * 1024, quint32(i));
        if (!writeFile(QStringLiteral("%1/tệp %2.txt").arg(folder).arg(i), data))
            return false;
        written += data.size();
    }
    QDir().mkpath(root + "/medium");
    for (int i = 0; i < 40; ++i) {
        const QByteArray data = mixedBlock(i, 2 << 20, quint32(i));
        if (!writeFile(QStringLiteral("%1/medium/m%2.bin").arg(root).arg(i), data))
            return false;
        written += data.size();
    }
    QDir().mkpath(root + "/large");
    // Small and medium files already take about 99.5 MiB, so a smaller total adds no large files.
    // With 256 and 64, three follow: 64, 64 and about 28.5 MiB. largeChunkMiB must be positive, or
    // `written` would never advance.
    for (int i = 0; written < totalMiB << 20; ++i) {
        const qsizetype size = qsizetype(qMin<qint64>(largeChunkMiB << 20, (totalMiB << 20) - written));
        // Seeds from 100 up stay clear of the medium files' 0 to 39.
        const QByteArray data = mixedBlock(i, size, quint32(100 + i));
        if (!writeFile(QStringLiteral("%1/large/l%2.bin").arg(root).arg(i), data))
            return false;
        written += data.size();
    }
    return true;
}

} // namespace qb::bench
