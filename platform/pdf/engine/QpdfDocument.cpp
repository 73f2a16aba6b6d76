/*
 * Opens, inspects and builds PDF documents with qpdf. open() reads the facts of each page once,
 * and while that list exists page counts, boxes and rotations are answered from it without taking
 * qpdfLock. Appending a page drops the list, after which the same questions take the lock and go
 * to qpdf. Titles, image sizes and edits take the lock in either case. A document whose pages were
 * copied into this one is held in `inputs`, because the records kept for its form fields point
 * back to it.
 */
#include "QpdfDocument.h"

#include "PdfFileSource.h"
#include "QpdfPageTree.h"
#include "ReopenableFile.h"
#include "ThreadlessObject.h"

#include <QFile>
#include <QFileInfo>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qb {
namespace {

// A PDF box may name any two opposite corners, so they are sorted: [612 792 0 0] gives the same
// rectangle as [0 0 612 792]. PDF's y axis points up, so top() of the result is the lower edge on
// the page. Anything but a rectangle gives a null one.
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
    // The view is bounded by n because head has no terminating null and a short file fills only
    // part of it. An empty file, or one that cannot be read, does not count as a PDF.
    return n > 0 && std::string_view(head, size_t(n)).find("%PDF-") != std::string_view::npos;
}

} // namespace

int normalizedRotation(int degrees)
{
    // In C++ the remainder keeps the sign of the dividend: -90 stays -90 and becomes 270, while
    // 450 gives 90. The result lies in 0 to 359 and is not rounded to a quarter turn.
    int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

std::shared_ptr<QpdfDocument> QpdfDocument::create()
{
    auto doc = std::make_shared<QpdfDocument>();
    doc->qpdf.setSuppressWarnings(true);
    // qpdf has no trailer or page tree to work on until it is given an input or, as here, an empty
    // document.
    doc->qpdf.emptyPDF();
    return doc;
}

std::shared_ptr<QpdfDocument> QpdfDocument::open(const QString &path, PdfOpenStatus *status)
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
        // Running out of descriptors, in this process or the whole system, says nothing about the
        // file, so it is told apart. Every other failure to open is reported as missing.
        report(error == EMFILE || error == ENFILE ? PdfOpenStatus::tooManyOpen : PdfOpenStatus::missing);
        return {};
    }
    // Anything else is refused before qpdf reads the whole file looking for a structure.
    if (!startsLikePdf(*file)) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    auto doc = std::make_shared<QpdfDocument>();
    doc->filePath = path;
    doc->qpdf.setSuppressWarnings(true);
    try {
        doc->qpdf.processInputSource(std::make_shared<PdfFileSource>(file, QFile::encodeName(path).toStdString()));
        // qpdf lists pages recursively: a hostile tree thousands of levels deep would
        // overflow the stack there, and in the renderer.
        if (!spreadPageTree(doc->qpdf, kMaxPageTreeDepth, kMaxSharedTreePages)) {
            report(PdfOpenStatus::notPdf);
            return {};
        }
        const int count = int(doc->pageList().size());
        std::vector<PageFacts> facts;
        facts.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            facts.push_back(doc->readFacts(i));
        doc->facts = std::move(facts);
    } catch (const QPDFExc &e) {
        // QPDFExc derives from std::exception, so it has to be caught first for its error code to
        // tell a file that needs a password from a damaged one.
        report(e.getErrorCode() == qpdf_e_password ? PdfOpenStatus::locked : PdfOpenStatus::notPdf);
        return {};
    } catch (const std::exception &) {
        report(PdfOpenStatus::notPdf);
        return {};
    }
    doc->source = file;
    doc->file = makeThreadless<QIODevice>(std::make_unique<ReopenableDevice>(file));
    report(PdfOpenStatus::opened);
    return doc;
}

// Takes no lock itself: open() calls it before anyone else has the document, and factsOf() calls
// it with qpdfLock held. Each value has its own try block, so a malformed entry leaves that value
// at its default and the others are still read.
PageFacts QpdfDocument::readFacts(int index)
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
        // Without a usable media box the crop box is taken unclipped; without a usable crop box
        // the media box stands in.
        const QRectF crop = toRect(p->getCropBox());
        // A crop box reaching outside the media box is clipped to it, as viewers do.
        facts.cropBox = media.isValid() && crop.isValid() ? crop.intersected(media) : (crop.isValid() ? crop : media);
    } catch (const std::exception &) { }
    try {
        // A page may inherit its rotation from a parent node of the page tree, which
        // getAttribute() follows; false means no copy is made for editing. /UserUnit is not
        // inherited, so below it is read from the page's own dictionary.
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

std::optional<PageFacts> QpdfDocument::factsOf(int index)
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

int QpdfDocument::pageCount()
{
    if (facts)
        return int(facts->size());
    const std::lock_guard lock(qpdfLock);
    // A page tree that qpdf cannot walk counts as having no pages, so the exception does not reach
    // the caller.
    try {
        return int(pageList().size());
    } catch (const std::exception &) {
        return 0;
    }
}

QRectF QpdfDocument::mediaBox(int index)
{
    const auto known = factsOf(index);
    return known ? known->mediaBox : QRectF();
}

QRectF QpdfDocument::cropBox(int index)
{
    const auto known = factsOf(index);
    return known ? known->cropBox : QRectF();
}

int QpdfDocument::rotation(int index)
{
    const auto known = factsOf(index);
    return known ? known->rotation : 0;
}

QSizeF QpdfDocument::displayedSize(int index)
{
    const auto known = factsOf(index);
    if (!known)
        return {};
    const QRectF box = known->cropBox;
    const int r = known->rotation;
    // A quarter turn swaps the sides: a 595 × 842 box at 90 degrees is shown as 842 × 595, and a
    // user unit of 2 makes that 1684 × 1190.
    const QSizeF size = (r == 90 || r == 270) ? QSizeF(box.height(), box.width()) : box.size();
    return size * known->userUnit;
}

double QpdfDocument::userUnit(int index)
{
    const auto known = factsOf(index);
    return known ? known->userUnit : 1;
}

qint64 QpdfDocument::largestImagePixels(int index)
{
    const std::lock_guard lock(qpdfLock);
    qint64 largest = 0;
    try {
        auto shown = page(index);
        if (!shown)
            return 0;
        // true also visits images inside form XObjects, not just those the page names directly. If
        // the walk throws, the largest image found until then is still returned.
        shown->forEachImage(true, [&largest](QPDFObjectHandle &image, QPDFObjectHandle &, const std::string &) {
            QPDFObjectHandle dict = image.getDict();
            long long width = 0, height = 0;
            // Sides below 2^31 keep the product below 2^62, which fits in qint64. An image without
            // two positive integer sides is passed over.
            if (dict.getKey("/Width").getValueAsInt(width) && dict.getKey("/Height").getValueAsInt(height) && width > 0
                && height > 0 && width < (1LL << 31) && height < (1LL << 31))
                largest = std::max<qint64>(largest, qint64(width) * qint64(height));
        });
    } catch (const std::exception &) { }
    return largest;
}

bool QpdfDocument::appendCopyOfPage(const std::shared_ptr<PdfDocumentBackend> &other, int index, int rotation)
{
    // Every document comes from this engine.
    const auto source = std::static_pointer_cast<QpdfDocument>(other);
    // Both at once, so that two threads copying between the same documents cannot wait on each
    // other; the same lock twice is fine, it is recursive.
    const std::scoped_lock lock(qpdfLock, source->qpdfLock);
    auto page = source->page(index);
    if (!page)
        return false;
    // The list would no longer match the pages, so it goes before qpdf is touched, and stays gone
    // if the copy fails.
    facts.reset();
    try {
        // false puts the page last, which is why the copy is then found at the back of the page
        // list.
        qpdf.addPage(page->getObjectHandle(), false);
        changed();
        // A page already in this document is added as a shallow copy, so each copy has its
        // own rotation.
        QPDFObjectHandle copy = pageList().back();
        // The rotation given replaces the page's own and is not added to it: 90 for a page already
        // at 90 leaves it at 90, and -90 is written as 270.
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(rotation)));
        // Widgets alone would be drawn but no longer be a form: the fields they belong to come
        // along when the document is written, so filled-in forms stay fillable.
        if (source->acroForm().hasAcroForm())
            formPages.push_back({copy, source.get(), page->getObjectHandle()});
        // formPages holds a bare pointer to the source, so the source must be kept alive, once
        // however many pages it gives. This document is left out, since holding itself would keep
        // it from being freed.
        if (source.get() != this && std::find(inputs.cbegin(), inputs.cend(), source) == inputs.cend())
            inputs.push_back(source);
        return true;
    } catch (const std::exception &) {
        changed();
        return false;
    }
}

void QpdfDocument::appendBlankPage(QSizeF size, int rotation)
{
    const std::lock_guard lock(qpdfLock);
    facts.reset();
    auto page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    // The size is that of the page before rotation: 595 × 842 with a rotation of 90 is shown 842
    // wide.
    page.replaceKey("/MediaBox",
                    QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, size.width(), size.height())));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", qpdf.newStream(std::string()));
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(normalizedRotation(rotation)));
    qpdf.addPage(qpdf.makeIndirectObject(page), false);
    changed();
}

QString QpdfDocument::title()
{
    const std::lock_guard lock(qpdfLock);
    return infoText(qpdf, "/Title");
}

QString QpdfDocument::creator()
{
    const std::lock_guard lock(qpdfLock);
    return infoText(qpdf, "/Creator");
}

void QpdfDocument::setTitleAndCreator(const QString &title, const QString &creator)
{
    const std::lock_guard lock(qpdfLock);
    auto trailer = qpdf.getTrailer();
    auto info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        // The PDF format wants the trailer to refer to the information dictionary indirectly. One
        // that exists is changed in place, so its other entries are kept.
        info = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    // toStdString() gives UTF-8, which newUnicodeString() expects and turns into a PDF string, so
    // titles in any script survive.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator.toStdString()));
    changed();
}

} // namespace qb
