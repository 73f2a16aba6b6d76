// Encodes photo-sized pictures (gradients with grain, which x265 finds harder than most photos)
// to HEIC through the helper, as the image route does, and decodes the result again. Prints for
// each size the time taken against the estimate the progress line shows, the bounds the helper
// ran under, and the helper's peak resident memory; asserts nothing.
// Usage: bench_heif_encode [megapixels…] (default 12 50)

#include "HeifHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

using namespace qb;

namespace {

QImage photoLike(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    quint32 seed = 7;
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29);
            line[x * 3] = uchar((x * 255 / size.width() + grain) & 0xFF);
            line[x * 3 + 1] = uchar((y * 255 / size.height() + grain) & 0xFF);
            line[x * 3 + 2] = uchar(((x + y) / 16 + grain) & 0xFF);
        }
    }
    return image;
}

long childPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {12, 50};
    QTemporaryDir folder;
    std::printf("helper %s\n", qPrintable(HeifHelper::program()));
    for (const int megapixels : sizes) {
        const int width = int(std::sqrt(megapixels * 1e6 * 4 / 3));
        const QSize size(width, width * 3 / 4);
        const QImage picture = photoLike(size);
        const QString path = folder.filePath(QString::number(megapixels) + ".heic");
        const HeifBounds bounds = heifEncodeBounds(size);
        QElapsedTimer clock;
        clock.start();
        const auto failure = writeHeif(picture, path, 0.85);
        const double encoded = clock.elapsed() / 1000.0;
        std::printf("%d MP (%dx%d): encode %.1f s (estimate %lld s, bound %lld s, %.2f GiB), helper peak %.0f MiB, "
                    "%.1f MB, %s\n",
                    megapixels, size.width(), size.height(), encoded, qlonglong(heifEncodeEstimate(size).count()),
                    qlonglong(std::chrono::duration_cast<std::chrono::seconds>(bounds.time).count()),
                    double(bounds.memory) / (1 << 30), childPeakKiB() / 1024.0, QFileInfo(path).size() / 1e6,
                    failure ? qPrintable(failure->message.text()) : "ok");
        if (failure)
            continue;
        clock.restart();
        const auto read = readHeif(path);
        std::printf("  decode %.1f s, %s\n", clock.elapsed() / 1000.0, read ? "ok" : qPrintable(read.error().message.text()));
    }
    return 0;
}
