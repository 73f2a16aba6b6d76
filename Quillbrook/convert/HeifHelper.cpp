/*
 * Encodes and decodes HEIC by running a helper program and exchanging raw pixels with it. readHeif
 * and writeHeif share one path: check that the helper is there, take the bounds from the HeifRun
 * or work them out, call runHelper, and let failureOf judge the result before the output is used.
 * Decoding passes a file path and gets a short header with pixel rows back; encoding sends rows as
 * input and gets the file's bytes back, which this side saves. g_program, guarded by its lock, is
 * the state shared between calls.
 */
#include "HeifHelper.h"

#include "ByteCountText.h"
#include "FileCategory.h"
#include "HeifProtocol.h"
#include "Loc.h"
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <cmath>
#include <cstring>

namespace qb {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr quint64 kMiB = quint64(1) << 20;
// libheif and x265 take about 200 MiB of address space before the first pixel, a thread stack
// per processor, and then 15 to 30 bytes a pixel (1 GB for 50 megapixels). The helper refuses
// at once a picture it cannot fit (see heif/HeifCodec.cpp); these bounds leave room above that.
constexpr quint64 kEncodeBase = 512 * kMiB;
constexpr quint64 kStackPerThread = 8 * kMiB;
// With 8 threads the bound is 576 MiB plus 32 bytes a pixel, so the 4 GiB ceiling is reached at
// about 115 megapixels.
constexpr quint64 kEncodePerPixel = 32;
constexpr quint64 kMemoryCeiling = quint64(4) << 30;
// The largest picture decoded, as for every other format (see ImageConversions.cpp).
constexpr quint64 kLargestPicture = quint64(1) << 30;
// Comes to 2816 MiB whatever the file, since a compressed size does not tell how many pixels will
// come out.
constexpr quint64 kDecodeMemory = 768 * kMiB + 2 * kLargestPicture;
// Bounds the search for the header's newline and is added to the output cap, so a picture of the
// largest size still fits together with its header.
constexpr qsizetype kHeaderBytes = 64;

enum class Job { encode, decode };

QMutex g_programLock;
// Empty selects the helper beside the program.
QString g_program;

QString helperName()
{
    return QStringLiteral("quillbrook-heif");
}

ConvertError message(LiveText text)
{
    return ConvertError{std::move(text)};
}

ConvertError missingHelper()
{
    return message(LocalizedText{
        QStringLiteral("Không tìm thấy chương trình phụ %@ cạnh Quillbrook; hãy cài lại Quillbrook"), {helperName()}});
}

void report(const HeifRun &run, const LiveText &stage)
{
    if (run.reportStage)
        run.reportStage(stage);
}

LocalizedText encodingStage(seconds elapsed, seconds estimate)
{
    const QString taken = QString::number(elapsed.count());
    if (elapsed > estimate)
        return {QStringLiteral("Đang mã hoá HEIC: %@ s, lâu hơn ước tính"), {taken}};
    return {QStringLiteral("Đang mã hoá HEIC: %@ s, ước tính %@ s"), {taken, QString::number(estimate.count())}};
}

ProcessResult runHelper(const QStringList &arguments, const std::optional<QByteArray> &input, qsizetype outputCap,
                        const HeifBounds &bounds, const HeifRun &run, std::function<void()> tick = {})
{
    ProcessRequest request;
    request.program = HeifHelper::program();
    request.arguments = arguments;
    request.input = input;
    // Error text kept apart cannot mix with the picture bytes, and failureOf can search it for
    // codec errors.
    request.output = ProcessOutput::separate;
    request.outputCap = outputCap;
    request.timeout = bounds.time;
    request.memoryLimit = bounds.memory;
    request.cancel = run.cancel;
    request.killGrace = milliseconds(500);
    // Each thread's own allocation arena would reserve 64 MiB of address space for nothing.
    request.environment = {{QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2")}};
    request.keepInGroup = true;
    // Ticks come once at the start and then about every 250 ms, so a new second shows soon after
    // it begins. keepGoing answers true each time: it serves the display and does not end a run.
    if (tick) {
        request.started = [tick](qint64) { tick(); };
        request.checkEvery = milliseconds(250);
        request.keepGoing = [tick] {
            tick();
            return true;
        };
    }
    return runProcess(request);
}

// Nothing when the helper did its job; otherwise why not.
std::optional<ConvertError> failureOf(const ProcessResult &result, Job job, const HeifBounds &bounds)
{
    const bool encoding = job == Job::encode;
    // Asked first, because a helper ended on cancel can also look like one that crashed or failed.
    if (result.cancelled)
        return message(LocalizedText{QStringLiteral("Đã huỷ")});
    if (!result.started)
        return message(LocalizedText{QStringLiteral("Không chạy được %@"), {helperName()}});
    if (result.timedOut) {
        // Rounded up so that a bound below a second does not read as 0: 1500 ms is told as 2
        // seconds, 500 ms as 1.
        const qint64 limit = std::chrono::ceil<seconds>(bounds.time).count();
        const QString text = encoding ? QStringLiteral("Mã hoá HEIC quá %@ giây nên đã dừng")
                                      : QStringLiteral("Giải mã HEIC quá %@ giây nên đã dừng");
        return message(LocalizedText{text, {QString::number(limit)}, limit});
    }
    const qint64 memory = qint64(bounds.memory);
    // x265 reports a failed allocation and may still hand back a damaged picture: its own
    // error lines count as a failure whatever the exit status.
    const bool codecError = result.errorOutput.contains("[error]");
    // A signal or a codec error line makes the exit status meaningless and leads straight to the
    // last message.
    if (result.signal == 0 && !codecError) {
        switch (result.exitCode) {
        case heif::exitOk:
            // Output cut at the cap is no whole picture even with a good exit status; the break
            // leads to the general message at the end.
            if (!result.outputTruncated)
                return std::nullopt;
            break;
        case heif::exitTooLarge:
            return message(LiveText([encoding, memory] {
                const QString limit = byteCountText(memory);
                return encoding
                    ? localizedFormat(QStringLiteral("Mã hoá HEIC cần nhiều bộ nhớ hơn mức cho phép (%@)"), {limit})
                    : localizedFormat(QStringLiteral("Giải mã HEIC cần nhiều bộ nhớ hơn mức cho phép (%@)"), {limit});
            }));
        case heif::exitNoEncoder:
            return message(
                LocalizedText{QStringLiteral("Hệ thống không hỗ trợ ghi định dạng %@"), {QStringLiteral("HEIC")}});
        case heif::exitUnreadable: return message(LocalizedText{QStringLiteral("Không đọc được ảnh")});
        default:
            return encoding ? message(LocalizedText{QStringLiteral("Ghi file ảnh thất bại")})
                            : message(LocalizedText{QStringLiteral("Không đọc được ảnh")});
        }
    }
    return message(
        LocalizedText{QStringLiteral("Trình xử lý HEIC dừng giữa chừng (vượt giới hạn bộ nhớ hoặc ảnh hỏng)")});
}

// Needs four bytes a pixel with alpha in the fourth, as Format_RGBA8888 lays them out; stops at
// the first pixel that is not fully opaque.
bool isOpaque(const QImage &rgba)
{
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (line[x * 4 + 3] != 0xFF)
                return false;
        }
    }
    return true;
}

// The picture in the helper's output: "WIDTH HEIGHT CHANNELS\n", then the rows.
QImage pictureFrom(const QByteArray &output)
{
    const qsizetype lineEnd = output.left(kHeaderBytes).indexOf('\n');
    const QList<QByteArray> fields = output.left(qMax<qsizetype>(lineEnd, 0)).split(' ');
    if (lineEnd < 0 || fields.size() != 3)
        return {};
    const int width = fields[0].toInt();
    const int height = fields[1].toInt();
    const int channels = fields[2].toInt();
    // The rows must fill the rest exactly: 4000 3000 3 calls for 36,000,000 bytes after the
    // newline. Multiplying as qsizetype keeps large pictures from overflowing int.
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)
        || output.size() - lineEnd - 1 != qsizetype(width) * height * channels)
        return {};
    QImage image(width, height, channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // Rows arrive packed while QImage pads each line to four bytes: 5 pixels of 3 channels are 15
    // bytes here and 16 there, so they are copied line by line.
    const qsizetype rowBytes = qsizetype(width) * channels;
    const char *rows = output.constData() + lineEnd + 1;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows + y * rowBytes, size_t(rowBytes));
    // Pictures with an alpha channel that covers everything read as opaque ones.
    if (channels == 4 && isOpaque(image))
        return image.convertToFormat(QImage::Format_RGB888);
    return image;
}

} // namespace

namespace HeifHelper {

QString program()
{
    {
        QMutexLocker locker(&g_programLock);
        if (!g_program.isEmpty())
            return g_program;
    }
    // The program's folder is known once the application object exists; until then the path is
    // empty and isPresent answers false.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + helperName();
}

void setProgram(const QString &path)
{
    QMutexLocker locker(&g_programLock);
    g_program = path;
}

bool isPresent()
{
    const QFileInfo helper(program());
    return helper.isFile() && helper.isExecutable();
}

} // namespace HeifHelper

// Goes by the extension, not by the file's contents.
bool isHeifFile(const QString &path)
{
    const QString ext = pathExtension(path);
    return ext == QLatin1String("heic") || ext == QLatin1String("heif");
}

HeifBounds heifEncodeBounds(QSize pixels)
{
    const quint64 area = quint64(qMax(pixels.width(), 0)) * quint64(qMax(pixels.height(), 0));
    // Rounded up: 4032 x 3024 is 12.19 million pixels and counts as 13, giving 30 + 6 * 13 = 108
    // seconds.
    const qint64 megapixels = qint64((area + 999999) / 1000000);
    const quint64 stacks = kStackPerThread * quint64(qMax(QThread::idealThreadCount(), 1));
    return {qMin(kMemoryCeiling, kEncodeBase + stacks + kEncodePerPixel * area), seconds(30) + seconds(6) * megapixels};
}

HeifBounds heifDecodeBounds(qint64 fileBytes)
{
    // The added 1 gives even an empty file or a negative size its share: 0 bytes allow 32 seconds,
    // 3.5 MB allow 30 + 2 * 4 = 38.
    const qint64 megabytes = qMax<qint64>(fileBytes, 0) / (1000 * 1000) + 1;
    return {kDecodeMemory, seconds(30) + seconds(2) * megabytes};
}

seconds heifEncodeEstimate(QSize pixels)
{
    // 4000 x 3000 is 12 megapixels: 2 + 18 = 20 seconds. The figure is for display; the time limit
    // comes from heifEncodeBounds.
    const double megapixels = double(qMax(pixels.width(), 0)) * double(qMax(pixels.height(), 0)) / 1e6;
    return seconds(2 + qint64(std::ceil(megapixels * 1.5)));
}

ConvertResult<QImage> readHeif(const QString &path, const HeifRun &run)
{
    if (!HeifHelper::isPresent())
        return missingHelper();
    report(run, LocalizedText{QStringLiteral("Đang giải mã HEIC…")});
    const HeifBounds bounds = run.bounds.value_or(heifDecodeBounds(QFileInfo(path).size()));
    const ProcessResult result
        = runHelper({QString::fromLatin1(heif::kDecodeOption), QString::number(kLargestPicture), path}, std::nullopt,
                    qsizetype(kLargestPicture) + kHeaderBytes, bounds, run);
    if (auto failure = failureOf(result, Job::decode, bounds))
        return *failure;
    QImage image = pictureFrom(result.output);
    if (image.isNull())
        return message(LocalizedText{QStringLiteral("Không đọc được ảnh")});
    return image;
}

std::optional<ConvertError> writeHeif(const QImage &image, const QString &path, double quality, const HeifRun &run)
{
    if (!HeifHelper::isPresent())
        return missingHelper();
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return message(LocalizedText{QStringLiteral("Ghi file ảnh thất bại")});
    const HeifBounds bounds = run.bounds.value_or(heifEncodeBounds(pixels.size()));
    const seconds estimate = heifEncodeEstimate(pixels.size());
    // The clock starts with the helper: its first report says 0 s, then each new second.
    std::optional<std::chrono::steady_clock::time_point> start;
    // -1 differs from the elapsed time of the first tick, so that tick reports 0 s.
    seconds shown(-1);
    const auto tick = [&] {
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = std::chrono::duration_cast<seconds>(now - start.value_or(now));
        if (!start)
            start = now;
        if (elapsed != shown)
            report(run, encodingStage(shown = elapsed, estimate));
    };
    // Wraps the image's memory without copying, so pixels must stay alive and unchanged until
    // runHelper returns. Row padding is included, which is why bytesPerLine goes along in the
    // arguments.
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes());
    const QStringList arguments{QString::fromLatin1(heif::kEncodeOption),
                                QString::number(pixels.width()),
                                QString::number(pixels.height()),
                                QString::number(pixels.bytesPerLine()),
                                alpha ? QStringLiteral("1") : QStringLiteral("0"),
                                QString::number(qBound(0, qRound(quality * 100), 100))};
    // Even noise at the highest quality stays well under twice the raw pixels.
    const ProcessResult result
        = runHelper(arguments, input, 2 * pixels.sizeInBytes() + qsizetype(kMiB), bounds, run, tick);
    if (auto failure = failureOf(result, Job::encode, bounds))
        return failure;
    report(run, LocalizedText{QStringLiteral("Đang ghi file…")});
    // QSaveFile writes to a temporary file and commit puts it in place; a return before that
    // leaves an existing file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return message(LocalizedText{QStringLiteral("Không tạo được file ảnh đích")});
    if (file.write(result.output) != result.output.size() || !file.commit())
        return message(LocalizedText{QStringLiteral("Ghi file ảnh thất bại")});
    return std::nullopt;
}

} // namespace qb
