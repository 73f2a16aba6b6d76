#include "PdfDocumentImpl.h"

#include <QStringList>

#include <qpdf/Pipeline.hh>

#include <atomic>
#include <stdexcept>

namespace qb {

PdfRenderer *PdfDocument::Impl::pageReader(const PdfDocument &document)
{
    if (renderer)
        return renderer.get();
    QIODevice *device = file.get();
    if (!device) {
        auto bytes = document.writeToMemory();
        if (!bytes)
            return nullptr;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        renderBuffer = makeThreadless(std::move(buffer));
        device = renderBuffer.get();
    }
    renderer = std::make_unique<PdfRenderer>(device);
    return renderer.get();
}

namespace {

std::atomic<qint64> contentLimit{qint64(128) << 20};

// Counts what passes and gives up past the limit.
class CountingPipeline final : public Pipeline
{
public:
    explicit CountingPipeline(qint64 limit)
        : Pipeline("count", nullptr)
        , m_limit(limit)
    { }
    void write(unsigned char const *, size_t length) override
    {
        m_count += qint64(length);
        if (m_count > m_limit)
            throw std::length_error("content beyond the limit");
    }
    void finish() override { }

private:
    qint64 m_limit;
    qint64 m_count = 0;
};

} // namespace

qint64 PdfDocument::drawnContentLimit()
{
    return contentLimit;
}

void PdfDocument::setDrawnContentLimit(qint64 bytes)
{
    contentLimit = bytes;
}

bool PdfDocument::contentWithin(int index, qint64 limit) const
{
    if (!d)
        return false;
    const std::lock_guard lock(d->qpdfLock);
    try {
        auto page = d->page(index);
        if (!page)
            return false;
        CountingPipeline counter(limit);
        page->pipeContents(&counter);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QImage PdfDocument::renderPage(int index, QSize pixels) const
{
    if (!d)
        return {};
    // Checked before the render lock is taken: a page copy holds the qpdf lock and then takes
    // the render lock, so taking them the other way round could deadlock.
    std::optional<bool> drawable;
    {
        const std::lock_guard lock(d->renderLock);
        if (const auto known = d->drawable.find(index); known != d->drawable.end())
            drawable = known->second;
    }
    if (!drawable)
        drawable = contentWithin(index, drawnContentLimit());
    const std::lock_guard lock(d->renderLock);
    d->drawable[index] = *drawable;
    if (!*drawable)
        return {};
    PdfRenderer *reader = d->pageReader(*this);
    return reader ? reader->render(index, pixels) : QImage();
}

std::optional<QString> PdfDocument::text() const
{
    if (!d)
        return std::nullopt;
    const std::lock_guard lock(d->renderLock);
    PdfRenderer *reader = d->pageReader(*this);
    if (!reader || !reader->isReady())
        return std::nullopt;
    QStringList pages;
    for (int index = 0; index < reader->pageCount(); ++index)
        pages.append(reader->text(index));
    return pages.join(QLatin1Char('\n'));
}

} // namespace qb
