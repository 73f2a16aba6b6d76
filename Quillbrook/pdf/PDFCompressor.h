#pragma once

#include "PDFCompressLevel.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qb {

// Rewrites a PDF at a compression level: Ghostscript when it is installed, otherwise (or when it
// fails) every page redrawn as one JPEG. A form keeps its fields: they are put back after
// Ghostscript, and a form that cannot be compressed so is kept as it is (keptForForm). The output is never larger than the input: when nothing
// smaller could be made, it is a copy of the input. Blocks the calling thread; keep it off the
// GUI thread.
class PDFCompressor final
{
public:
    // Asked between steps (every page, and while Ghostscript runs); false ends the run at once,
    // leaving no output. Closing the window or a newer request answers false.
    using KeepGoing = std::function<bool()>;

    struct Result {
        bool usedGhostscript = false;
        bool keptOriginal = false;
        bool cancelled = false; // nothing was written
        // The original was kept because compressing would have lost its form fields.
        bool keptForForm = false;
    };

    static std::optional<QString> findGhostscript();
    // Every way of compressing stops as soon as its output passes the input's size (the input is
    // then kept) and within ghostscriptTimeout() of the input's size.
    static Result compressPDF(const QString &input, const QString &output, PDFCompressLevel level,
                              const KeepGoing &keepGoing = {});
    // With `keepForm`, the pages are written for restorePdfForm to put the form back on.
    static bool runGhostscript(const QString &program, const QString &input, const QString &output,
                               PDFCompressLevel level, bool keepForm = false, const KeepGoing &keepGoing = {});
    // Fails as soon as the pictures made pass `stopAbove` bytes (when not negative), when a page
    // takes longer than PdfPageDrawer::pageTimeLimit() or the run longer than rasterTimeout().
    static bool rasterizePDF(const QString &input, const QString &output, PDFCompressLevel level,
                             const KeepGoing &keepGoing = {}, qint64 stopAbove = -1);
    // A page is drawn with at most this many pixels; its resolution is lowered to fit.
    static constexpr qint64 kMaxPagePixels = 32'000'000;
    // A page drawing a larger image fails: the renderer cannot decode it and would leave it out.
    static constexpr qint64 kMaxSourceImagePixels = 1LL << 28;
    static QSize rasterSize(QSizeF points, double scale);
    // The JPEG bytes of the image at `quality` (0..1), checked to decode; nothing on failure.
    static std::optional<QByteArray> encodeJPEG(const QImage &image, double quality);
    static qint64 fileSize(const QString &path);

    // The most address space Ghostscript may take: a file that inflates beyond it fails.
    static constexpr quint64 kGhostscriptMemoryLimit = 3ULL << 30;
    // The Ghostscript arguments for a level, in order.
    static QStringList ghostscriptArguments(const QString &input, const QString &output, PDFCompressLevel level,
                                            bool keepForm = false);
    // How long Ghostscript may take on an input of this size before it is stopped.
    static std::chrono::milliseconds ghostscriptTimeout(qint64 inputBytes);
    // How long redrawing the pages of an input of this size may take, all pages together.
    static std::chrono::milliseconds rasterTimeout(qint64 inputBytes);
    // Tests shorten Ghostscript's time-out; nothing restores the scaled one.
    static void setGhostscriptTimeoutOverride(std::optional<std::chrono::milliseconds> timeout);

    // The places searched for Ghostscript, in order; tests replace them (empty list: none).
    static QStringList ghostscriptSearchList();
    static void setGhostscriptSearchList(const std::optional<QStringList> &paths);
};

} // namespace qb
