#include "QpdfDocument.h"

#include <QStringList>

#include <qpdf/Pipeline.hh>

#include <atomic>
#include <stdexcept>

namespace qb {

QtPdfRenderer *QpdfDocument::pageReader()
{
    if (renderer)
        return renderer.get();
    QIODevice *device = file.get();
    if (!device) {
        auto bytes = writeToMemory();
        if (!bytes)
            return nullptr;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(*bytes);
        buffer->open(QIODevice::ReadOnly);
        renderBuffer = makeThreadless(std::move(buffer));
        device = renderBuffer.get();
    }
    renderer = std::make_unique<QtPdfRenderer>(device);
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

qint64 QpdfDocument::drawnContentLimit()
{
    return contentLimit;
}

void QpdfDocument::setDrawnContentLimit(qint64 bytes)
{
    contentLimit = bytes;
}

bool QpdfDocument::contentWithin(int index, qint64 limit)
{
    const std::lock_guard lock(qpdfLock);
    try {
        auto shown = page(index);
        if (!shown)
            return false;
        CountingPipeline counter(limit);
        shown->pipeContents(&counter);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QImage QpdfDocument::renderPage(int index, QSize pixels)
{
    // Checked before the render lock is taken: a page copy holds the qpdf lock and then takes
    // the render lock, so taking them the other way round could deadlock.
    std::optional<bool> fits;
    {
        const std::lock_guard lock(renderLock);
        if (const auto known = drawable.find(index); known != drawable.end())
            fits = known->second;
    }
    if (!fits)
        fits = contentWithin(index, drawnContentLimit());
    const std::lock_guard lock(renderLock);
    drawable[index] = *fits;
    if (!*fits)
        return {};
    QtPdfRenderer *reader = pageReader();
    return reader ? reader->render(index, pixels) : QImage();
}

std::optional<QString> QpdfDocument::text()
{
    const std::lock_guard lock(renderLock);
    QtPdfRenderer *reader = pageReader();
    if (!reader || !reader->isReady())
        return std::nullopt;
    QStringList pages;
    for (int index = 0; index < reader->pageCount(); ++index)
        pages.append(reader->text(index));
    return pages.join(QLatin1Char('\n'));
}

} // namespace qb
