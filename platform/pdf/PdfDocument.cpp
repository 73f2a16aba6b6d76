#include "PdfDocument.h"

#include "PdfFileSource.h"
#include "PdfRenderer.h"
#include "QpdfFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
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

struct PdfDocument::Impl {
    QPDF qpdf;
    QString path;
    // The opened file, held so that the renderer reads the same file as qpdf.
    std::unique_ptr<QFile> file;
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
    std::unique_ptr<QBuffer> renderBuffer;
    std::unique_ptr<PdfRenderer> renderer;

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

    // Pages are drawn and their text read by Qt Pdf, from the opened file or the written bytes.
    PdfRenderer *pageReader(const PdfDocument &document);

    void changed()
    {
        const std::lock_guard lock(renderLock);
        renderer.reset();
        renderBuffer.reset();
    }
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
bool startsLikePdf(int fd)
{
    char head[1024];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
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
    // One descriptor serves qpdf (through pread) and the renderer, and keeps reading the very
    // file opened here whatever later happens to the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st { };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        report(PdfOpenStatus::missing);
        return {};
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        report(PdfOpenStatus::missing);
        return {};
    }
    // Anything else is refused before qpdf reads the whole file looking for a structure.
    if (!startsLikePdf(fd)) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    PdfDocument doc;
    doc.d = std::make_shared<Impl>();
    doc.d->path = path;
    doc.d->qpdf.setSuppressWarnings(true);
    try {
        doc.d->qpdf.processInputSource(std::make_shared<PdfFileSource>(fd, QFile::encodeName(path).toStdString()));
        // qpdf lists pages recursively: a hostile tree thousands of levels deep would
        // overflow the stack there, and in the renderer.
        if (!pageTreeWithin(doc.d->qpdf, kMaxPageTreeDepth)) {
            report(PdfOpenStatus::notPdf);
            return {};
        }
        doc.d->pageList();
    } catch (const QPDFExc &e) {
        report(e.getErrorCode() == qpdf_e_password ? PdfOpenStatus::locked : PdfOpenStatus::notPdf);
        return {};
    } catch (const std::exception &) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    doc.d->file = std::move(file);
    report(PdfOpenStatus::opened);
    return doc;
}

QString PdfDocument::path() const
{
    return d ? d->path : QString();
}

int PdfDocument::pageCount() const
{
    if (!d)
        return 0;
    try {
        return int(d->pageList().size());
    } catch (const std::exception &) {
        return 0;
    }
}

QRectF PdfDocument::mediaBox(int index) const
{
    auto page = d ? d->page(index) : std::nullopt;
    if (!page)
        return {};
    try {
        return toRect(page->getMediaBox());
    } catch (const std::exception &) {
        return {};
    }
}

QRectF PdfDocument::cropBox(int index) const
{
    auto page = d ? d->page(index) : std::nullopt;
    if (!page)
        return {};
    try {
        const QRectF crop = toRect(page->getCropBox());
        const QRectF media = toRect(page->getMediaBox());
        // A crop box reaching outside the media box is clipped to it, as viewers do.
        return media.isValid() && crop.isValid() ? crop.intersected(media) : (crop.isValid() ? crop : media);
    } catch (const std::exception &) {
        return {};
    }
}

int PdfDocument::rotation(int index) const
{
    auto page = d ? d->page(index) : std::nullopt;
    if (!page)
        return 0;
    try {
        auto rotate = page->getAttribute("/Rotate", false);
        return rotate.isNumber() ? normalizedRotation(int(std::lround(rotate.getNumericValue()))) : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

QSizeF PdfDocument::displayedSize(int index) const
{
    const QRectF box = cropBox(index);
    const int r = rotation(index);
    const QSizeF size = (r == 90 || r == 270) ? QSizeF(box.height(), box.width()) : box.size();
    return size * userUnit(index);
}

double PdfDocument::userUnit(int index) const
{
    if (!d)
        return 1;
    try {
        auto page = d->page(index);
        if (!page)
            return 1;
        QPDFObjectHandle unit = page->getObjectHandle().getKey("/UserUnit");
        double value = 1;
        if (unit.getValueAsNumber(value) && std::isfinite(value) && value > 0)
            return value;
    } catch (const std::exception &) { }
    return 1;
}

qint64 PdfDocument::largestImagePixels(int index) const
{
    if (!d)
        return 0;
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
    auto page = source.d->page(index);
    if (!page)
        return false;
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
    return d ? infoText(d->qpdf, "/Title") : QString();
}

QString PdfDocument::creator() const
{
    return d ? infoText(d->qpdf, "/Creator") : QString();
}

void PdfDocument::setTitleAndCreator(const QString &title, const QString &creator)
{
    if (!d)
        return;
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

bool PdfDocument::writeToFile(const QString &path) const
{
    return d && writeQpdfToFile(d->qpdf, path);
}

std::optional<QByteArray> PdfDocument::writeToMemory() const
{
    if (!d)
        return std::nullopt;
    try {
        QPDFWriter writer(d->qpdf);
        writer.setOutputMemory();
        writer.write();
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
        renderBuffer = std::make_unique<QBuffer>();
        renderBuffer->setData(*bytes);
        renderBuffer->open(QIODevice::ReadOnly);
        device = renderBuffer.get();
    }
    renderer = std::make_unique<PdfRenderer>(device);
    return renderer.get();
}

QImage PdfDocument::renderPage(int index, QSize pixels) const
{
    if (!d)
        return {};
    const std::lock_guard lock(d->renderLock);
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
