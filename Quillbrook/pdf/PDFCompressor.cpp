#include "PDFCompressor.h"

#include "ImagePageWriter.h"
#include "PdfDocument.h"
#include "PdfForms.h"
#include "PdfPageDrawer.h"
#include "ProcessRunner.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <cmath>

namespace qb {

namespace {

QMutex searchListMutex;
std::optional<QStringList> searchListOverride;
std::optional<std::chrono::milliseconds> timeoutOverride;

void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

} // namespace

QStringList PDFCompressor::ghostscriptSearchList()
{
    QMutexLocker lock(&searchListMutex);
    if (searchListOverride)
        return *searchListOverride;
    return {QStringLiteral("/opt/homebrew/bin/gs"), QStringLiteral("/usr/local/bin/gs"),
            QStringLiteral("/opt/local/bin/gs"), QStringLiteral("/usr/bin/gs")};
}

void PDFCompressor::setGhostscriptSearchList(const std::optional<QStringList> &paths)
{
    QMutexLocker lock(&searchListMutex);
    searchListOverride = paths;
}

std::optional<QString> PDFCompressor::findGhostscript()
{
    for (const QString &path : ghostscriptSearchList()) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

qint64 PDFCompressor::fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

PDFCompressor::Result PDFCompressor::compressPDF(const QString &input, const QString &output, PDFCompressLevel level,
                                                 const KeepGoing &keepGoing)
{
    removeQuietly(output);
    if (level == PDFCompressLevel::none) {
        QFile::copy(input, output);
        return {false, true};
    }
    Result result;
    bool produced = false;
    // Ghostscript drops a form's fields: they are put back from the input afterwards. Pages
    // redrawn as pictures cannot carry them, so a form is then kept as it is.
    const qint64 inputSize = fileSize(input);
    // Each way stops once its output outgrows the input: that result would be thrown away.
    bool outgrown = false;
    const KeepGoing withinInput = [&] {
        outgrown = outgrown || fileSize(output) > inputSize;
        return !outgrown && (!keepGoing || keepGoing());
    };
    const bool form = pdfHasForm(input);
    if (const auto gs = findGhostscript()) {
        // Ghostscript turns the drawing of a turned page into an unturned page of the other shape,
        // and moves a page whose MediaBox does not start at 0,0 there: either way the form would
        // no longer fit. It is given the pages unturned and at 0,0, and they are turned and moved
        // back as the form goes on.
        const QString normalized = output + QStringLiteral(".normalized");
        const bool fromNormalized = form && writeNormalizedPdf(input, normalized);
        if (runGhostscript(*gs, fromNormalized ? normalized : input, output, level, form, withinInput)) {
            result.usedGhostscript = true;
            produced = !form || restorePdfForm(input, output, fromNormalized);
        }
        removeQuietly(normalized);
    }
    if (!result.usedGhostscript && !form && !outgrown && (!keepGoing || keepGoing()))
        produced = rasterizePDF(input, output, level, keepGoing, inputSize);
    if (keepGoing && !keepGoing()) {
        removeQuietly(output);
        result.cancelled = true;
        return result;
    }
    const qint64 outputSize = fileSize(output);
    if (!produced || outputSize < 1 || outputSize >= inputSize) {
        removeQuietly(output);
        QFile::copy(input, output);
        result.keptOriginal = true;
        // A form whose copy merely came out larger is kept for that reason, not for its fields.
        result.keptForForm = form && !produced && !outgrown;
    }
    return result;
}

QStringList PDFCompressor::ghostscriptArguments(const QString &input, const QString &output, PDFCompressLevel level,
                                                bool keepForm)
{
    const auto &s = PDFCompressLevels::settings(level);
    const QString image = QString::number(s.imageResolution);
    // Ghostscript reads "%" in the output name as a page-number format; "%%" is a plain "%".
    QString outputName = output;
    outputName.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QStringList arguments{QStringLiteral("-sDEVICE=pdfwrite"),
            QStringLiteral("-dCompatibilityLevel=1.5"),
            QStringLiteral("-dPDFSETTINGS=") + QLatin1String(s.ghostscriptPreset),
            QStringLiteral("-dDownsampleColorImages=true"),
            QStringLiteral("-dColorImageResolution=") + image,
            QStringLiteral("-dDownsampleGrayImages=true"),
            QStringLiteral("-dGrayImageResolution=") + image,
            QStringLiteral("-dDownsampleMonoImages=true"),
            QStringLiteral("-dMonoImageResolution=") + QString::number(s.monoResolution),
            QStringLiteral("-dDetectDuplicateImages=true"),
            QStringLiteral("-dCompressFonts=true"),
            QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dQUIET"),
            QStringLiteral("-dBATCH"),
            QStringLiteral("-sOutputFile=") + outputName};
    if (keepForm) {
        // The annotations come back from the input: none drawn into the pages, none turned.
        arguments << QStringLiteral("-dShowAnnots=false") << QStringLiteral("-dAutoRotatePages=/None");
    }
    arguments << input;
    return arguments;
}

void PDFCompressor::setGhostscriptTimeoutOverride(std::optional<std::chrono::milliseconds> timeout)
{
    QMutexLocker lock(&searchListMutex);
    timeoutOverride = timeout;
}

std::chrono::milliseconds PDFCompressor::ghostscriptTimeout(qint64 inputBytes)
{
    {
        QMutexLocker lock(&searchListMutex);
        if (timeoutOverride)
            return *timeoutOverride;
    }
    // Two minutes, plus a minute for every 10 MB of input.
    const qint64 perTenMB = std::max<qint64>(0, inputBytes) / (10 * 1024 * 1024);
    return std::chrono::minutes(2 + perTenMB);
}

std::chrono::milliseconds PDFCompressor::rasterTimeout(qint64 inputBytes)
{
    const qint64 perTenMB = std::max<qint64>(0, inputBytes) / (10 * 1024 * 1024);
    return std::chrono::minutes(2 + perTenMB);
}

bool PDFCompressor::runGhostscript(const QString &program, const QString &input, const QString &output,
                                   PDFCompressLevel level, bool keepForm, const KeepGoing &keepGoing)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = ghostscriptArguments(input, output, level, keepForm);
    request.output = ProcessOutput::discard;
    request.timeout = ghostscriptTimeout(fileSize(input));
    // Ghostscript renders on one thread unless told otherwise, so its address space is its use:
    // the exact, immediate address-space limit fits it (threaded tools get a resident one).
    request.memoryLimit = kGhostscriptMemoryLimit;
    request.keepGoing = keepGoing;
    const ProcessResult result = runProcess(request);
    if (!result.started)
        return false;
    if (result.timedOut) {
        removeQuietly(output);
        return false;
    }
    return result.succeeded() && QFileInfo(output).isFile();
}

std::optional<QByteArray> PDFCompressor::encodeJPEG(const QImage &image, double quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return std::nullopt;
    // What goes into the page is this encoding; make sure it decodes.
    QImage decoded;
    if (!decoded.loadFromData(bytes, "jpeg") || decoded.size() != image.size())
        return std::nullopt;
    return bytes;
}

// The page at the level's resolution, lowered where that would pass kMaxPagePixels or the
// side a JPEG can hold, so one poster-sized page cannot exhaust memory.
QSize PDFCompressor::rasterSize(QSizeF points, double scale)
{
    constexpr double maxSide = 65500;
    const double w = points.width() * scale;
    const double h = points.height() * scale;
    const double shrink = std::min({1.0, std::sqrt(double(kMaxPagePixels) / (w * h)), maxSide / w, maxSide / h});
    // Rounded down when shrunk, so the cap holds exactly.
    const auto side
        = [shrink](double v) { return int(std::max(1.0, shrink < 1 ? std::floor(v * shrink) : std::round(v))); };
    return QSize(side(w), side(h));
}

bool PDFCompressor::rasterizePDF(const QString &input, const QString &output, PDFCompressLevel level,
                                 const KeepGoing &keepGoing, qint64 stopAbove)
{
    const PdfDocument document = PdfDocument::open(input);
    if (document.isNull() || document.pageCount() < 1)
        return false;
    const qint64 deadline = qint64(rasterTimeout(fileSize(input)).count());
    QElapsedTimer elapsed;
    elapsed.start();
    const auto &s = PDFCompressLevels::settings(level);
    const double scale = s.rasterResolution / 72.0;
    ImagePageWriter writer;
    // One helper draws every page, each within what is left of the run's time, and stops as
    // soon as the run is no longer wanted.
    PdfPageDrawer drawer(input);
    for (int i = 0; i < document.pageCount(); ++i) {
        // Pictures already larger than the input, a run past its time or a cancel: nothing
        // this run makes would be kept.
        if ((stopAbove >= 0 && writer.imageBytes() > stopAbove) || elapsed.elapsed() > deadline
            || (keepGoing && !keepGoing()))
            return false;
        const QSizeF points = document.displayedSize(i);
        // An image the renderer cannot decode would be left out of the page without a word.
        if (points.isEmpty() || document.largestImagePixels(i) > kMaxSourceImagePixels)
            return false;
        const QSize pixels = rasterSize(points, scale);
        // A page that cannot be drawn or encoded fails the whole run, so the caller keeps the
        // original instead of a document with pages missing.
        const auto left = std::chrono::milliseconds(std::max<qint64>(1, deadline - elapsed.elapsed()));
        const auto limit = std::min(left, PdfPageDrawer::pageTimeLimit());
        const PageDrawing drawing = drawer.draw(i, pixels, {limit, nullptr, keepGoing});
        if (!drawing.isDrawn())
            return false;
        const QImage &bitmap = drawing.image;
        const auto jpeg = encodeJPEG(bitmap, s.jpegQuality);
        if (!jpeg || !writer.addJpegPage(*jpeg, pixels, points))
            return false;
    }
    removeQuietly(output);
    return writer.write(output) && QFileInfo(output).isFile();
}

} // namespace qb
