#include "PDFPreviewView.h"

#include "MainThread.h"
#include "WorkerPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPointer>
#include <QWheelEvent>

namespace qb {

namespace {

// Documents may be let go on a worker thread (a load dropped with its view): deleteLater()
// deletes them on the GUI thread, where they live once loaded.
std::shared_ptr<QPdfDocument> makeDocument()
{
    return std::shared_ptr<QPdfDocument>(new QPdfDocument, [](QPdfDocument *document) { document->deleteLater(); });
}

} // namespace

PDFPreviewView::PDFPreviewView(QWidget *parent)
    : QPdfView(parent)
    , m_document(makeDocument())
{
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitInView);
    setPageSpacing(8);
    setDocument(m_document.get());
    connect(this, &QPdfView::zoomFactorChanged, this, [this] {
        if (!m_applying)
            report(false);
    });
}

PDFPreviewView::~PDFPreviewView()
{
    setDocument(nullptr);
}

double PDFPreviewView::shownScale() const
{
    if (!isFitting() || m_document->pageCount() == 0)
        return zoomFactor();
    // The fitted scale of the page shown: the view's size over the page's, in points.
    const int page = std::clamp(currentPage(), 0, m_document->pageCount() - 1);
    const QSizeF points = m_document->pagePointSize(page);
    const qreal perPoint = logicalDpiY() / 72.0;
    const QSize room = viewport()->size() - QSize(12, 12);
    if (points.isEmpty() || room.isEmpty())
        return zoomFactor();
    return std::min(room.width() / (points.width() * perPoint), room.height() / (points.height() * perPoint));
}

int PDFPreviewView::currentPage() const
{
    return pageNavigator()->currentPage();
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

int PDFPreviewView::pageCount() const
{
    return m_document->pageCount();
}

void PDFPreviewView::showDocument(const QByteArray &bytes)
{
    const int load = ++m_loads;
    if (bytes.isEmpty()) {
        m_loading = false;
        install(makeDocument());
        return;
    }
    m_loading = true;
    // `this` is used only in the call the inbox delivers, which never outlives this object.
    runInBackground([this, sender = m_inbox.sender(), load, bytes, gui = QCoreApplication::instance()->thread()] {
        SharedDocument document = makeDocument();
        auto *device = new QBuffer(document.get());
        device->setData(bytes);
        device->open(QIODevice::ReadOnly);
        document->load(device);
        document->moveToThread(gui); // with its device
        sender.post([this, load, document] {
            if (load != m_loads)
                return;
            m_loading = false;
            install(document);
        });
    });
}

void PDFPreviewView::install(SharedDocument document)
{
    setDocument(document.get());
    m_document = std::move(document); // the old one goes in a later turn
    m_documentChanged = true;
    apply(m_wantedPage, m_wantedZoom);
}

void PDFPreviewView::apply(int pageIndex, std::optional<double> zoom)
{
    m_wantedPage = pageIndex;
    m_wantedZoom = zoom;
    if (!zoom) {
        if (m_documentChanged || !isFitting()) {
            m_applying = true;
            setZoomMode(ZoomMode::FitInView);
            m_applying = false;
            report(true);
        }
    } else if (isFitting() || std::abs(zoomFactor() - *zoom) > 0.001) {
        m_applying = true;
        setZoomMode(ZoomMode::Custom);
        setZoomFactor(*zoom);
        m_applying = false;
        report(false);
    }
    if (!m_documentChanged && m_lastPage == pageIndex)
        return;
    m_documentChanged = false;
    m_lastPage = pageIndex;
    if (const int count = m_document->pageCount(); count > 0)
        pageNavigator()->jump(std::min(count - 1, std::max(pageIndex, 0)), QPointF(), 0);
}

void PDFPreviewView::resizeEvent(QResizeEvent *event)
{
    QPdfView::resizeEvent(event);
    if (isFitting())
        report(true);
}

void PDFPreviewView::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel zooms, as pinching would.
    if (event->modifiers() & Qt::ControlModifier) {
        const double factor = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
        const double next = std::clamp(shownScale() * factor, 0.1, 6.0);
        setZoomMode(ZoomMode::Custom);
        setZoomFactor(next);
        event->accept();
        return;
    }
    QPdfView::wheelEvent(event);
}

} // namespace qb
