// Thumbnails (at most 240 x 320 pixels) of a generated 50-page text PDF, drawn in this process
// by the PDF engine and through the page helper (PdfPageDrawer), which the windows use. Times the
// first thumbnail (opening the file, or starting the helper, included) and all 50, and prints the
// ratios; asserts nothing.

#include "PdfDocument.h"
#include "PdfPageDrawer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace qb;

namespace {

constexpr int kPages = 50;

void writeInput(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer, so it is destroyed first and ends the painting; the file is
    // complete when the function returns.
    QPainter painter(&writer);
    for (int p = 0; p < kPages; ++p) {
        // The writer starts on a page, so asking for one before page 0 would leave a blank page in
        // front.
        if (p > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 80), QStringLiteral("Page %1").arg(p + 1));
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPointF(60, 120 + line * 16), QStringLiteral("Line %1 of sample text").arg(line));
    }
}

QSize thumbnailSize(const PdfDocument &document, int page)
{
    // Fits the page into the box without distorting it: A4 (595 x 842 points) is bound by its
    // height and becomes 226 x 320. The 1 x 1 floor keeps a very narrow page from rounding to zero
    // width.
    return document.displayedSize(page).scaled(QSizeF(240, 320), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

struct Times {
    double first = 0;
    double all = 0;
};

// Calls one draw object for all pages, so what it sets up on page 0 counts in `first` and is there
// for the rest. A page that fails is reported, and its time still counts.
template<typename Draw> Times measure(const PdfDocument &sizes, Draw draw)
{
    QElapsedTimer timer;
    timer.start();
    Times times;
    for (int page = 0; page < kPages; ++page) {
        if (!draw(page, thumbnailSize(sizes, page)))
            std::fprintf(stderr, "page %d was not drawn\n", page + 1);
        if (page == 0)
            times.first = timer.nsecsElapsed() / 1e6;
    }
    times.all = timer.nsecsElapsed() / 1e6;
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    writeInput(path);
    const PdfDocument sizes = PdfDocument::open(path);
    // Loads the engine library before either is timed.
    sizes.renderPage(0, QSize(8, 8));

    Times inProcess;
    Times helper;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with a null document kept in the lambda; `mutable` lets the first call
        // open it, inside the timed part.
        const Times a = measure(sizes, [&, document = PdfDocument()](int page, QSize pixels) mutable {
            if (document.isNull())
                document = PdfDocument::open(path);
            return !document.renderPage(page, pixels).isNull();
        });
        // A new drawer per round, made within the first timed call and destroyed after the
        // measurement has ended.
        std::unique_ptr<PdfPageDrawer> drawer;
        const Times b = measure(sizes, [&](int page, QSize pixels) {
            if (!drawer)
                drawer = std::make_unique<PdfPageDrawer>(path);
            return drawer->draw(page, pixels).isDrawn();
        });
        // Adding a third of each round leaves the mean, in milliseconds.
        inProcess.first += a.first / kRounds;
        inProcess.all += a.all / kRounds;
        helper.first += b.first / kRounds;
        helper.all += b.all / kRounds;
    }
    std::printf("first thumbnail: in process %.1f ms, page helper %.1f ms\n", inProcess.first, helper.first);
    std::printf("%d thumbnails: in process %.1f ms, page helper %.1f ms\n", kPages, inProcess.all, helper.all);
    // Above 1, the helper is the slower one.
    std::printf("first thumbnail helper / in process = %.2f\n", helper.first / inProcess.first);
    std::printf("%d thumbnails helper / in process = %.2f\n", kPages, helper.all / inProcess.all);
    return 0;
}
