#include "QpdfDocument.h"

#include <QStringList>

#include <qpdf/Pipeline.hh>

#include <atomic>
#include <limits>
#include <set>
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
        if (m_count > m_limit) {
            m_exceeded = true;
            throw std::length_error("content beyond the limit");
        }
    }
    void finish() override { }
    // Also when a reader caught the exception.
    bool exceeded() const { return m_exceeded; }

private:
    qint64 m_limit;
    qint64 m_count = 0;
    bool m_exceeded = false;
};

// Images drawn at their own size take four bytes a pixel in the renderer; a scan at 600 dpi
// needs some 140 MB, so pictures get several times the budget of drawing instructions.
constexpr qint64 kImageShare = 4;

// What else drawing a page unpacks: the instructions of every form it draws, at any depth, and
// the pixels of every image, as their dictionaries state them (a compressed image that claims
// 60000 × 60000 pixels is refused without being decoded). Each object is counted once.
class XObjectWeight final
{
public:
    XObjectWeight(CountingPipeline &content, qint64 imageLimit)
        : m_content(content)
        , m_imageLimit(imageLimit)
    { }

    void add(QPDFObjectHandle resources)
    {
        if (!resources.isDictionary())
            return;
        QPDFObjectHandle objects = resources.getKey("/XObject");
        if (!objects.isDictionary())
            return;
        for (auto item : objects.ditems()) {
            QPDFObjectHandle object = item.second;
            if (!object.isStream() || !m_seen.insert(object.getObjGen()).second)
                continue;
            QPDFObjectHandle dictionary = object.getDict();
            if (dictionary.getKey("/Subtype").isNameAndEquals("/Image"))
                addImage(dictionary);
            else if (dictionary.getKey("/Subtype").isNameAndEquals("/Form"))
                addForm(object, dictionary);
        }
    }

private:
    void addImage(QPDFObjectHandle dictionary)
    {
        const auto side = [&](const char *key) {
            QPDFObjectHandle value = dictionary.getKey(key);
            return value.isInteger() ? qMax<qint64>(0, value.getIntValue()) : qint64(0);
        };
        const qint64 width = side("/Width");
        const qint64 height = side("/Height");
        if (width > 0 && height > m_imageLimit / width)
            throw std::length_error("image beyond the limit");
        m_imageBytes += width * height * 4;
        if (m_imageBytes > m_imageLimit)
            throw std::length_error("images beyond the limit");
    }

    void addForm(QPDFObjectHandle form, QPDFObjectHandle dictionary)
    {
        // A form whose data cannot be unpacked is drawn as the renderer manages; only size counts.
        form.pipeStreamData(&m_content, nullptr, 0, qpdf_dl_generalized, true);
        if (m_content.exceeded())
            throw std::length_error("content beyond the limit");
        add(dictionary.getKey("/Resources"));
    }

    CountingPipeline &m_content;
    qint64 m_imageLimit;
    qint64 m_imageBytes = 0;
    std::set<QPDFObjGen> m_seen;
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
        XObjectWeight(counter, limit > std::numeric_limits<qint64>::max() / kImageShare ? limit : limit * kImageShare)
            .add(shown->getAttribute("/Resources", false));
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
