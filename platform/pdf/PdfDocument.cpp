/*
 * Passes document calls on to a back end made by the PDF engine. create() and open() are where a
 * handle gets its back end; without one it is null, and its methods answer with an empty value,
 * false or a neutral number instead of failing. The limit on drawn content belongs to the engine,
 * so it is shared by all documents.
 */
#include "PdfDocument.h"

#include "PdfEngine.h"

namespace qb {

int normalizedRotation(int degrees)
{
    // The remainder keeps the sign of `degrees`: -90 gives -90 and then 270, while 450 gives 90.
    int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

PdfDocument PdfDocument::create()
{
    PdfDocument doc;
    if (PdfEngine *engine = pdfEngine())
        doc.d = engine->createDocument();
    return doc;
}

PdfDocument PdfDocument::open(const QString &path, PdfOpenStatus *status)
{
    PdfDocument doc;
    // With an engine, setting `status` is left to openDocument(); only the case without one is
    // reported here.
    if (PdfEngine *engine = pdfEngine())
        doc.d = engine->openDocument(path, status);
    else if (status)
        *status = PdfOpenStatus::noEngine;
    return doc;
}

QString PdfDocument::path() const
{
    return d ? d->path() : QString();
}

QString PdfDocument::fileIdentity() const
{
    return d ? d->fileIdentity() : QString();
}

int PdfDocument::duplicateFile() const
{
    // 0 is a valid descriptor, so -1 stands for none.
    return d ? d->duplicateFile() : -1;
}

int PdfDocument::pageCount() const
{
    // The back end's method is not const: a const handle does not promise that the shared document
    // stays untouched.
    return d ? d->pageCount() : 0;
}

QRectF PdfDocument::mediaBox(int index) const
{
    return d ? d->mediaBox(index) : QRectF();
}

QRectF PdfDocument::cropBox(int index) const
{
    return d ? d->cropBox(index) : QRectF();
}

int PdfDocument::rotation(int index) const
{
    return d ? d->rotation(index) : 0;
}

QSizeF PdfDocument::displayedSize(int index) const
{
    return d ? d->displayedSize(index) : QSizeF();
}

double PdfDocument::userUnit(int index) const
{
    // Boxes are multiplied by this unit, so the neutral answer is 1, not 0.
    return d ? d->userUnit(index) : 1;
}

qint64 PdfDocument::largestImagePixels(int index) const
{
    return d ? d->largestImagePixels(index) : 0;
}

bool PdfDocument::appendCopyOfPage(const PdfDocument &source, int index, int rotation)
{
    // Both handles need a back end; a null source is refused before the engine sees it.
    return d && source.d && d->appendCopyOfPage(source.d, index, rotation);
}

void PdfDocument::appendBlankPage(QSizeF size, int rotation)
{
    if (d)
        d->appendBlankPage(size, rotation);
}

QString PdfDocument::title() const
{
    return d ? d->title() : QString();
}

QString PdfDocument::creator() const
{
    return d ? d->creator() : QString();
}

void PdfDocument::setTitleAndCreator(const QString &title, const QString &creator)
{
    if (d)
        d->setTitleAndCreator(title, creator);
}

bool PdfDocument::writeToFile(const QString &path) const
{
    return d && d->writeToFile(path);
}

std::optional<QByteArray> PdfDocument::writeToMemory() const
{
    return d ? d->writeToMemory() : std::nullopt;
}

QImage PdfDocument::renderPage(int index, QSize pixels) const
{
    return d ? d->renderPage(index, pixels) : QImage();
}

bool PdfDocument::contentWithin(int index, qint64 limit) const
{
    return d && d->contentWithin(index, limit);
}

qint64 PdfDocument::drawnContentLimit()
{
    // Asking for the limit loads the engine if that has not been tried yet.
    PdfEngine *engine = pdfEngine();
    return engine ? engine->drawnContentLimit() : 0;
}

void PdfDocument::setDrawnContentLimit(qint64 bytes)
{
    // Without an engine the value is dropped, and drawnContentLimit() goes on answering 0.
    if (PdfEngine *engine = pdfEngine())
        engine->setDrawnContentLimit(bytes);
}

std::optional<QString> PdfDocument::text() const
{
    return d ? d->text() : std::nullopt;
}

bool PdfDocument::lostXfaForm() const
{
    return d && d->lostXfaForm();
}

} // namespace qb
