// Opens the merge window on 500 one-page sources, then on one 2,000-page file, and prints the
// time to the first painted page grid and the GUI thread's longest stall while the visible
// thumbnails fill, then until the preview's pages in sight are drawn and the size estimates are
// in (goal: none over 50 ms), then while the window closes and memory is relieved. The stall is
// the longest gap between the ticks of a 5 ms timer. Asserts nothing.

#include "PDFMergeModel.h"
#include "PDFMergeView.h"
#include "PDFMergeWindowController.h"
#include "PDFPreviewView.h"
#include "PageGridPane.h"
#include "PageGridView.h"
#include "PreviewPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace qb;

namespace {

void writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 80), QStringLiteral("Page %1").arg(p + 1));
        for (int line = 0; line < 30; ++line)
            painter.drawText(QPointF(60, 120 + line * 16), QStringLiteral("Line %1 of sample text").arg(line));
    }
}

// Paint events of the grid's viewport, counted.
class PaintWatch final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

bool visibleThumbnailsReady(PDFMergeModel &model, PageGridView *grid)
{
    const QRect area = grid->viewport()->rect();
    const QList<MergePage> &pages = model.document().pages();
    for (int row = 0; row < pages.size(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        if (cell.intersects(area) && model.thumbnailPending(pages[row]))
            return false;
    }
    return true;
}

void measure(const char *name, const QStringList &paths)
{
    PDFMergeWindowController &controller = PDFMergeWindowController::shared();
    QElapsedTimer timer;
    timer.start();
    controller.show();
    PageGridView *grid = controller.view()->pagePane()->grid();
    PaintWatch watch;
    grid->viewport()->installEventFilter(&watch);
    controller.model()->addURLs(paths);
    while (!watch.painted && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstPaint = timer.elapsed();

    qint64 longest = 0, last = timer.elapsed();
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = timer.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    const qint64 fillStart = timer.elapsed();
    while (!visibleThumbnailsReady(*controller.model(), grid) && timer.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 filled = timer.elapsed() - fillStart;
    const qint64 fillStall = longest;
    longest = 0;
    // The preview is built after its delay, the estimates after theirs.
    PDFMergeModel &model = *controller.model();
    const auto settled = [&] {
        return !model.preview().isNull() && !model.previewPending() && !model.estimator().estimating()
            && !controller.view()->previewPane()->previewView()->isLoading()
            && controller.view()->previewPane()->previewView()->visiblePagesDrawn();
    };
    while (!settled() && timer.elapsed() < 300000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 estimated = timer.elapsed();
    const qint64 settleStall = longest;
    std::printf("%s: %d pages, first painted grid %lld ms, visible thumbnails %lld ms, longest GUI stall %lld ms\n",
                name, int(model.document().pages().size()), firstPaint, filled, fillStall);
    std::printf("%s: preview and estimates in at %lld ms, longest GUI stall meanwhile %lld ms\n", name, estimated,
                settleStall);
    grid->viewport()->removeEventFilter(&watch);
    // Closing releases the window and its model, and relieves memory half a second later; the
    // next window does not pay for that.
    longest = 0;
    last = timer.elapsed();
    controller.window()->close();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    std::printf("%s: closing and the memory relief, longest GUI stall %lld ms\n", name, longest);
}

// Where the time goes, model alone: opening the files (GUI thread), asking for the preview (GUI
// thread), and building and writing the preview (worker pool).
void breakdown(const char *name, const QStringList &paths)
{
    PDFMergeModel model;
    QElapsedTimer timer;
    timer.start();
    model.addURLs(paths);
    const qint64 add = timer.restart();
    model.refreshPreview();
    const qint64 request = timer.restart();
    while (model.previewPending())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 build = timer.restart();
    std::printf("%s, model alone: open %lld ms, ask for the preview %lld ms, preview built in the background "
                "%lld ms (%lld bytes)\n",
                name, add, request, build, qint64(model.preview().bytes.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList many;
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    writePdf(one, 1);
    const QByteArray bytes = [&] {
        QFile f(one);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (int i = 0; i < 500; ++i) {
        many << dir.filePath(QStringLiteral("p%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        QFile f(many.last());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    const QString big = dir.filePath(QStringLiteral("big.pdf"));
    writePdf(big, 2000);
    breakdown("500 one-page sources", many);
    breakdown("one 2,000-page file", {big});
    measure("500 one-page sources", many);
    measure("one 2,000-page file", {big});
    return 0;
}
