#include "PDFPreviewView.h"

#include "CancelToken.h"
#include "MainThread.h"
#include "PdfPageDrawer.h"
#include "PdfRenderer.h"
#include "ThreadlessObject.h"
#include "WorkerPool.h"

#include <QBuffer>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace qb {

// One merged result, opened for drawing: the bytes, the device over them and the renderer that
// reads the page sizes (which goes before the device), and the drawer whose helper draws the pages,
// each through the drawing check, within a time limit. Opened on a worker thread and let go on
// whichever holds it last. Drawings take turns.
struct PDFPreviewView::Opened {
    explicit Opened(const QByteArray &bytes)
        : drawer(PdfPageDrawer::forBytes(bytes))
    {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        device = makeThreadless(std::move(buffer));
        renderer = std::make_unique<PdfRenderer>(device.get());
    }

    PageDrawing draw(int page, QSize pixels)
    {
        return drawer ? drawer->draw(page, pixels, {std::nullopt, &closing, {}}) : PageDrawing{};
    }

    std::unique_ptr<PdfPageDrawer> drawer; // none when its file could not be written
    CancelToken closing; // ends drawings once the result is no longer shown
    ThreadlessPtr<QBuffer> device;
    std::unique_ptr<PdfRenderer> renderer;
};

PDFPreviewView::PDFPreviewView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

PDFPreviewView::~PDFPreviewView()
{
    letGo(std::move(m_opened));
}

// Closing a long document takes a while; the last holder may be a drawing under way, which then
// lets it go on its own worker thread.
void PDFPreviewView::letGo(SharedOpened opened)
{
    if (!opened)
        return;
    // A page being drawn of a result no longer shown is not waited for.
    opened->closing.cancel();
    runInBackground([opened = std::move(opened)] {});
}

void PDFPreviewView::showDocument(const QByteArray &bytes)
{
    const int load = ++m_loads;
    if (bytes.isEmpty()) {
        m_loading = false;
        install(nullptr, {});
        return;
    }
    m_loading = true;
    // `this` is used only in the call the inbox delivers, which never outlives this object.
    runInBackground([this, sender = m_inbox.sender(), load, bytes] {
        auto opened = std::make_shared<Opened>(bytes);
        QList<QSizeF> sizes;
        const int count = opened->renderer->pageCount();
        sizes.reserve(count);
        for (int page = 0; page < count; ++page)
            sizes.append(opened->renderer->pagePointSize(page));
        sender.post([this, load, opened = std::move(opened), sizes = std::move(sizes)]() mutable {
            if (load != m_loads) {
                letGo(std::move(opened));
                return;
            }
            m_loading = false;
            install(std::move(opened), std::move(sizes));
        });
    });
}

void PDFPreviewView::install(SharedOpened opened, QList<QSizeF> pointSizes)
{
    letGo(std::move(m_opened));
    m_opened = std::move(opened);
    m_pointSizes = std::move(pointSizes);
    m_images.clear();
    m_problems.clear();
    ++m_generation;
    m_documentChanged = true;
    relayout();
    apply(m_wantedPage, m_wantedZoom);
}

void PDFPreviewView::apply(int pageIndex, std::optional<double> zoom)
{
    m_wantedPage = pageIndex;
    m_wantedZoom = zoom;
    if (!zoom) {
        if (m_documentChanged || !isFitting()) {
            setZoom(std::nullopt);
            report(true);
        }
    } else if (isFitting() || std::abs(*m_zoom - *zoom) > 0.001) {
        setZoom(zoom);
        report(false);
    }
    if (!m_documentChanged && m_lastPage == pageIndex)
        return;
    m_documentChanged = false;
    m_lastPage = pageIndex;
    if (const int count = pageCount(); count > 0)
        jumpTo(std::clamp(pageIndex, 0, count - 1));
}

void PDFPreviewView::setZoom(std::optional<double> zoom)
{
    m_zoom = zoom;
    relayout();
}

double PDFPreviewView::shownScale() const
{
    if (m_zoom)
        return *m_zoom;
    if (pageCount() == 0)
        return 1.0;
    return PreviewPageLayout::fittedScale(m_pointSizes.at(currentPage()), viewport()->size(), logicalDpiY() / 72.0);
}

int PDFPreviewView::currentPage() const
{
    return std::max(0, m_layout.pageAt(verticalScrollBar()->value()));
}

void PDFPreviewView::report(bool automatic)
{
    if (!m_report)
        return;
    QPointer<PDFPreviewView> self(this);
    const double scale = shownScale();
    postToMain(this, [self, scale, automatic] {
        if (self && self->m_report)
            self->m_report(scale, automatic);
    });
}

// Lays the pages out again, keeping the same spot of the page at the top in sight.
void PDFPreviewView::relayout()
{
    const int anchor = m_layout.pageCount() == pageCount() ? currentPage() : -1;
    double within = 0;
    if (anchor >= 0 && anchor < m_layout.pageCount()) {
        const QRect rect = m_layout.pageRect(anchor);
        within = double(verticalScrollBar()->value() - rect.top()) / std::max(1, rect.height());
    }
    m_layout = PreviewPageLayout(m_pointSizes, viewport()->size(), logicalDpiY() / 72.0, m_zoom);
    const QSize room = viewport()->size();
    const QSize content = m_layout.contentSize();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    if (anchor >= 0 && anchor < m_layout.pageCount()) {
        const QRect rect = m_layout.pageRect(anchor);
        verticalScrollBar()->setValue(rect.top() + int(std::lround(within * rect.height())));
    }
    viewport()->update();
    drawNext();
}

void PDFPreviewView::jumpTo(int page)
{
    verticalScrollBar()->setValue(m_layout.pageRect(page).top() - PreviewPageLayout::margin);
}

std::pair<int, int> PDFPreviewView::visiblePages() const
{
    if (m_layout.pageCount() == 0)
        return {0, -1};
    const int top = verticalScrollBar()->value();
    return {m_layout.pageAt(top), m_layout.pageAt(top + viewport()->height())};
}

QSize PDFPreviewView::pixelsFor(int page) const
{
    const QSizeF wanted = QSizeF(m_layout.pageRect(page).size()) * devicePixelRatioF();
    const double area = wanted.width() * wanted.height();
    const double shrink = area > maxPagePixels ? std::sqrt(maxPagePixels / area) : 1.0;
    return QSize(std::max(1, int(wanted.width() * shrink)), std::max(1, int(wanted.height() * shrink)));
}

bool PDFPreviewView::visiblePagesDrawn() const
{
    const auto [first, last] = visiblePages();
    for (int page = first; page <= last; ++page)
        if (!m_images.contains(page) || m_images.value(page).size() != pixelsFor(page))
            return false;
    return true;
}

// Draws the first page in sight whose drawing is missing or of another size, then the page below
// them; drawings of pages far from sight are dropped.
void PDFPreviewView::drawNext()
{
    if (!m_opened)
        return;
    const auto [first, last] = visiblePages();
    for (auto it = m_images.begin(); it != m_images.end();)
        it = it.key() < first - 1 || it.key() > last + 1 ? m_images.erase(it) : std::next(it);
    for (auto it = m_problems.begin(); it != m_problems.end();)
        it = m_images.contains(it.key()) ? std::next(it) : m_problems.erase(it);
    if (m_drawing)
        return;
    const int end = std::min(last + 1, pageCount() - 1);
    for (int page = first; page <= end; ++page) {
        const QSize pixels = pixelsFor(page);
        if (m_images.contains(page) && m_images.value(page).size() == pixels)
            continue;
        m_drawing = true;
        // `this` is used only in the call the inbox delivers, which never outlives this object.
        runInBackground([this, sender = m_inbox.sender(), opened = m_opened, generation = m_generation, page, pixels] {
            PageDrawing drawing = opened->draw(page, pixels);
            // A page that cannot be drawn stays blank at that size, saying why, instead of being
            // asked again.
            if (!drawing.isDrawn()) {
                drawing.image = QImage(pixels, QImage::Format_RGB32);
                drawing.image.fill(Qt::white);
            }
            const QString problem = pageDrawProblem(drawing.status);
            sender.post([this, generation, page, image = std::move(drawing.image), problem] {
                drawn(generation, page, image, problem);
            });
        });
        return;
    }
}

void PDFPreviewView::drawn(int generation, int page, const QImage &image, const QString &problem)
{
    m_drawing = false;
    if (generation == m_generation && page < m_layout.pageCount()) {
        m_images.insert(page, image);
        if (problem.isEmpty())
            m_problems.remove(page);
        else
            m_problems.insert(page, problem);
        const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        viewport()->update(m_layout.pageRect(page).translated(offset));
    }
    drawNext();
}

void PDFPreviewView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
    const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const auto [first, last] = visiblePages();
    for (int page = first; page <= last; ++page) {
        const QRect rect = m_layout.pageRect(page).translated(offset);
        if (!rect.intersects(event->rect()))
            continue;
        const auto found = m_images.constFind(page);
        if (found == m_images.cend()) {
            painter.fillRect(rect, Qt::white);
            continue;
        }
        // A drawing of another size stands in, stretched, until the right one is ready.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, found->size() != pixelsFor(page));
        painter.drawImage(rect, *found);
        if (const QString problem = m_problems.value(page); !problem.isEmpty()) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(rect.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, problem);
        }
    }
}

void PDFPreviewView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    if (isFitting())
        report(true);
}

void PDFPreviewView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    drawNext();
}

void PDFPreviewView::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel zooms, as pinching would.
    if (event->modifiers() & Qt::ControlModifier) {
        const double factor = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
        setZoom(std::clamp(shownScale() * factor, 0.1, 6.0));
        report(false);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace qb

#include "moc_PDFPreviewView.cpp"
