#include "PdfDocument.h"

#include "PdfFileSource.h"
#include "PdfRenderer.h"
#include "QpdfFileWriter.h"
#include "ReopenableFile.h"
#include "ThreadlessObject.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <map>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb {

// What the page grid and the merge ask of a page, read once when a file is opened.
struct PageFacts {
    QRectF mediaBox;
    QRectF cropBox;
    int rotation = 0;
    double userUnit = 1;
};

struct PdfDocument::Impl {
    // qpdf reads objects from the file as they are first used, so even reading a document
    // changes it: every use of qpdf holds this lock. A document built from this one takes it
    // too, while it copies a page and while it is written.
    std::recursive_mutex qpdfLock;
    QPDF qpdf;
    QString path;
    // The opened file, read by the renderer (through `file`) as by qpdf.
    std::shared_ptr<ReopenableFile> source;
    ThreadlessPtr<QIODevice> file;
    // Documents whose pages were copied in; qpdf reads their data when this one is written.
    std::vector<std::shared_ptr<Impl>> inputs;
    // The interactive form, made when first needed: copied pages bring their fields into it.
    std::unique_ptr<QPDFAcroFormDocumentHelper> form;

    QPDFAcroFormDocumentHelper &acroForm()
    {
        if (!form)
            form = std::make_unique<QPDFAcroFormDocumentHelper>(qpdf);
        return *form;
    }
    // Rendering: built documents are rendered from their bytes, rebuilt after each change.
    // The lock lets another thread draw an opened file's pages while this one reads its
    // structure: drawing touches only the renderer and the file, never qpdf.
    std::mutex renderLock;
    ThreadlessPtr<QBuffer> renderBuffer;
    std::unique_ptr<PdfRenderer> renderer;

    // An opened file's pages as they were when it was opened, answered without the lock: the
    // page grid asks for page sizes while a merge of the file is built and written on another
    // thread. Dropped when pages are added to the document.
    std::optional<std::vector<PageFacts>> facts;

    // qpdf keeps the page list itself and updates it as pages are added.
    const std::vector<QPDFObjectHandle> &pageList() { return qpdf.getAllPages(); }

    std::optional<QPDFPageObjectHelper> page(int index)
    {
        try {
            auto &list = pageList();
            if (index < 0 || index >= int(list.size()))
                return std::nullopt;
            return QPDFPageObjectHelper(list[size_t(index)]);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

    // qpdfLock held.
    PageFacts readFacts(int index);
    std::optional<PageFacts> factsOf(int index);
    int pageCount();

    // Pages are drawn and their text read by Qt Pdf, from the opened file or the written bytes.
    PdfRenderer *pageReader(const PdfDocument &document);

    void changed()
    {
        const std::lock_guard lock(renderLock);
        renderer.reset();
        renderBuffer.reset();
        drawable.clear();
    }

    // Pages found fit (or not) to be drawn, by index; renderLock held.
    std::map<int, bool> drawable;
};

namespace {

QRectF toRect(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return {};
    const auto r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

QString infoText(QPDF &qpdf, const char *key)
{
    auto info = qpdf.getTrailer().getKey("/Info");
    if (!info.isDictionary())
        return {};
    auto value = info.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// "%PDF-" within the first 1024 bytes, where readers look for it.
bool startsLikePdf(ReopenableFile &file)
{
    char head[1024];
    const ssize_t n = file.readAt(head, sizeof head, 0);
    return n > 0 && std::string_view(head, size_t(n)).find("%PDF-") != std::string_view::npos;
}

// Walks /Pages with an explicit stack: false when a branch nests deeper than maxDepth. A node
// met twice is walked once; qpdf itself refuses trees that loop.
bool pageTreeWithin(QPDF &qpdf, int maxDepth)
{
    std::vector<std::pair<QPDFObjectHandle, int>> stack{{qpdf.getRoot().getKey("/Pages"), 1}};
    std::set<QPDFObjGen> seen;
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth)
            return false;
        if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second))
            continue;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            continue;
        const int count = kids.getArrayNItems();
        for (int i = 0; i < count; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (kid.isDictionary() && kid.hasKey("/Kids"))
                stack.emplace_back(kid, depth + 1);
        }
    }
    return true;
}

} // namespace

int normalizedRotation(int degrees)
{
    int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

PdfDocument PdfDocument::create()
{
    PdfDocument doc;
    doc.d = std::make_shared<Impl>();
    doc.d->qpdf.setSuppressWarnings(true);
    doc.d->qpdf.emptyPDF();
    return doc;
}

PdfDocument PdfDocument::open(const QString &path, PdfOpenStatus *status)
{
    auto report = [status](PdfOpenStatus s) {
        if (status)
            *status = s;
    };
    // One file serves qpdf and the renderer, and keeps reading the very file opened here
    // whatever later happens to the path.
    int error = 0;
    const std::shared_ptr<ReopenableFile> file = ReopenableFile::open(path, &error);
    if (!file) {
        report(error == EMFILE || error == ENFILE ? PdfOpenStatus::tooManyOpen : PdfOpenStatus::missing);
        return {};
    }
    // Anything else is refused before qpdf reads the whole file looking for a structure.
    if (!startsLikePdf(*file)) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    PdfDocument doc;
    doc.d = std::make_shared<Impl>();
    doc.d->path = path;
    doc.d->qpdf.setSuppressWarnings(true);
    try {
        doc.d->qpdf.processInputSource(std::make_shared<PdfFileSource>(file, QFile::encodeName(path).toStdString()));
        // qpdf lists pages recursively: a hostile tree thousands of levels deep would
        // overflow the stack there, and in the renderer.
        if (!pageTreeWithin(doc.d->qpdf, kMaxPageTreeDepth)) {
            report(PdfOpenStatus::notPdf);
            return {};
        }
        const int count = int(doc.d->pageList().size());
        std::vector<PageFacts> facts;
        facts.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            facts.push_back(doc.d->readFacts(i));
        doc.d->facts = std::move(facts);
    } catch (const QPDFExc &e) {
        report(e.getErrorCode() == qpdf_e_password ? PdfOpenStatus::locked : PdfOpenStatus::notPdf);
        return {};
    } catch (const std::exception &) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    doc.d->source = file;
    doc.d->file = makeThreadless<QIODevice>(std::make_unique<ReopenableDevice>(file));
    report(PdfOpenStatus::opened);
    return doc;
}

QString PdfDocument::path() const
{
    return d ? d->path : QString();
}

PageFacts PdfDocument::Impl::readFacts(int index)
{
    PageFacts facts;
    auto p = page(index);
    if (!p)
        return facts;
    QRectF media;
    try {
        media = toRect(p->getMediaBox());
        facts.mediaBox = media;
    } catch (const std::exception &) { }
    try {
        const QRectF crop = toRect(p->getCropBox());
        // A crop box reaching outside the media box is clipped to it, as viewers do.
        facts.cropBox = media.isValid() && crop.isValid() ? crop.intersected(media) : (crop.isValid() ? crop : media);
    } catch (const std::exception &) { }
    try {
        auto rotate = p->getAttribute("/Rotate", false);
        facts.rotation = rotate.isNumber() ? normalizedRotation(int(std::lround(rotate.getNumericValue()))) : 0;
    } catch (const std::exception &) { }
    try {
        QPDFObjectHandle unit = p->getObjectHandle().getKey("/UserUnit");
        double value = 1;
        if (unit.getValueAsNumber(value) && std::isfinite(value) && value > 0)
            facts.userUnit = value;
    } catch (const std::exception &) { }
    return facts;
}

std::optional<PageFacts> PdfDocument::Impl::factsOf(int index)
{
    if (facts) {
        if (index < 0 || index >= int(facts->size()))
            return std::nullopt;
        return (*facts)[size_t(index)];
    }
    const std::lock_guard lock(qpdfLock);
    if (!page(index))
        return std::nullopt;
    return readFacts(index);
}

int PdfDocument::Impl::pageCount()
{
    if (facts)
        return int(facts->size());
    const std::lock_guard lock(qpdfLock);
    try {
        return int(pageList().size());
    } catch (const std::exception &) {
        return 0;
    }
}

int PdfDocument::pageCount() const
{
    return d ? d->pageCount() : 0;
}

QRectF PdfDocument::mediaBox(int index) const
{
    const auto facts = d ? d->factsOf(index) : std::nullopt;
    return facts ? facts->mediaBox : QRectF();
}

QRectF PdfDocument::cropBox(int index) const
{
    const auto facts = d ? d->factsOf(index) : std::nullopt;
    return facts ? facts->cropBox : QRectF();
}

int PdfDocument::rotation(int index) const
{
    const auto facts = d ? d->factsOf(index) : std::nullopt;
    return facts ? facts->rotation : 0;
}

QSizeF PdfDocument::displayedSize(int index) const
{
    const auto facts = d ? d->factsOf(index) : std::nullopt;
    if (!facts)
        return {};
    const QRectF box = facts->cropBox;
    const int r = facts->rotation;
    const QSizeF size = (r == 90 || r == 270) ? QSizeF(box.height(), box.width()) : box.size();
    return size * facts->userUnit;
}

double PdfDocument::userUnit(int index) const
{
    const auto facts = d ? d->factsOf(index) : std::nullopt;
    return facts ? facts->userUnit : 1;
}

qint64 PdfDocument::largestImagePixels(int index) const
{
    if (!d)
        return 0;
    const std::lock_guard lock(d->qpdfLock);
    qint64 largest = 0;
    try {
        auto page = d->page(index);
        if (!page)
            return 0;
        page->forEachImage(true, [&largest](QPDFObjectHandle &image, QPDFObjectHandle &, const std::string &) {
            QPDFObjectHandle dict = image.getDict();
            long long width = 0, height = 0;
            if (dict.getKey("/Width").getValueAsInt(width) && dict.getKey("/Height").getValueAsInt(height) && width > 0
                && height > 0 && width < (1LL << 31) && height < (1LL << 31))
                largest = std::max<qint64>(largest, qint64(width) * qint64(height));
        });
    } catch (const std::exception &) { }
    return largest;
}

bool PdfDocument::appendCopyOfPage(const PdfDocument &source, int index, int rotation)
{
    if (!d || !source.d)
        return false;
    // Both at once, so that two threads copying between the same documents cannot wait on each
    // other; the same lock twice is fine, it is recursive.
    const std::scoped_lock lock(d->qpdfLock, source.d->qpdfLock);
    auto page = source.d->page(index);
    if (!page)
        return false;
    d->facts.reset();
    try {
        d->qpdf.addPage(page->getObjectHandle(), false);
        d->changed();
        // A page already in this document is added as a shallow copy, so each copy has its
        // own rotation.
        QPDFObjectHandle copy = d->pageList().back();
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(rotation)));
        // Widgets alone would be drawn but no longer be a form: carry the fields they belong
        // to into this document's form, so filled-in forms stay fillable.
        QPDFAcroFormDocumentHelper &from = source.d->acroForm();
        if (from.hasAcroForm())
            d->acroForm().fixCopiedAnnotations(copy, page->getObjectHandle(), from);
        if (source.d != d && std::find(d->inputs.cbegin(), d->inputs.cend(), source.d) == d->inputs.cend())
            d->inputs.push_back(source.d);
        return true;
    } catch (const std::exception &) {
        d->changed();
        return false;
    }
}

void PdfDocument::appendBlankPage(QSizeF size, int rotation)
{
    if (!d)
        return;
    const std::lock_guard lock(d->qpdfLock);
    d->facts.reset();
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, size.width(), size.height())));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", d->qpdf.newStream(std::string()));
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(rotation)));
    d->qpdf.addPage(d->qpdf.makeIndirectObject(page), false);
    d->changed();
}

QString PdfDocument::title() const
{
    if (!d)
        return {};
    const std::lock_guard lock(d->qpdfLock);
    return infoText(d->qpdf, "/Title");
}

QString PdfDocument::creator() const
{
    if (!d)
        return {};
    const std::lock_guard lock(d->qpdfLock);
    return infoText(d->qpdf, "/Creator");
}

void PdfDocument::setTitleAndCreator(const QString &title, const QString &creator)
{
    if (!d)
        return;
    const std::lock_guard lock(d->qpdfLock);
    auto trailer = d->qpdf.getTrailer();
    auto info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = d->qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator.toStdString()));
    d->changed();
}

namespace {

// Writing a built document reads the data of the documents its pages came from (and of theirs):
// all of them are locked for the write, in the order of their addresses, so that writers of
// documents sharing sources never wait on each other in a circle.
// The document and every one its pages came from, in address order.
std::vector<PdfDocument::Impl *> withInputs(PdfDocument::Impl &root)
{
    std::vector<PdfDocument::Impl *> documents{&root};
    for (size_t i = 0; i < documents.size(); ++i) {
        for (const auto &input : documents[i]->inputs) {
            if (std::find(documents.cbegin(), documents.cend(), input.get()) == documents.cend())
                documents.push_back(input.get());
        }
    }
    std::sort(documents.begin(), documents.end(), std::less<>());
    return documents;
}

// qpdf writes what it could when a source cannot be read (a closed source whose path names
// another file now): such a write is a failure.
int readFailures(const std::vector<PdfDocument::Impl *> &documents)
{
    int failures = 0;
    for (const PdfDocument::Impl *document : documents)
        failures += document->source ? document->source->failures() : 0;
    return failures;
}

std::vector<std::unique_lock<std::recursive_mutex>> lockForWriting(const std::vector<PdfDocument::Impl *> &documents)
{
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    locks.reserve(documents.size());
    for (PdfDocument::Impl *document : documents)
        locks.emplace_back(document->qpdfLock);
    return locks;
}

} // namespace

bool PdfDocument::writeToFile(const QString &path) const
{
    if (!d)
        return false;
    const auto documents = withInputs(*d);
    const auto locks = lockForWriting(documents);
    const int failures = readFailures(documents);
    if (writeQpdfToFile(d->qpdf, path) && readFailures(documents) == failures)
        return true;
    QFile::remove(path);
    return false;
}

std::optional<QByteArray> PdfDocument::writeToMemory() const
{
    if (!d)
        return std::nullopt;
    const auto documents = withInputs(*d);
    const auto locks = lockForWriting(documents);
    const int failures = readFailures(documents);
    try {
        QPDFWriter writer(d->qpdf);
        writer.setOutputMemory();
        writer.write();
        if (readFailures(documents) != failures)
            return std::nullopt;
        auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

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
