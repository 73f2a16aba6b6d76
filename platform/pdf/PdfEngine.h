#pragma once

#include "PdfDocument.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QIODevice;

namespace qb {

// The PDF engine (qpdf and Qt Pdf) lives in a library of its own, loaded when a PDF is first
// touched, so the tray program does not map it until then. These are the engine's sides of
// PdfDocument, PdfRenderer and ImagePageWriter, whose headers say what each call does.

class PdfDocumentBackend
{
public:
    virtual ~PdfDocumentBackend() = default;
    virtual QString path() const = 0;
    virtual QString fileIdentity() const = 0;
    virtual int duplicateFile() const = 0;
    virtual int pageCount() = 0;
    virtual QRectF mediaBox(int index) = 0;
    virtual QRectF cropBox(int index) = 0;
    virtual int rotation(int index) = 0;
    virtual QSizeF displayedSize(int index) = 0;
    virtual double userUnit(int index) = 0;
    virtual qint64 largestImagePixels(int index) = 0;
    // `source` is a document of the same engine.
    virtual bool appendCopyOfPage(const std::shared_ptr<PdfDocumentBackend> &source, int index, int rotation) = 0;
    virtual void appendBlankPage(QSizeF size, int rotation) = 0;
    virtual QString title() = 0;
    virtual QString creator() = 0;
    virtual void setTitleAndCreator(const QString &title, const QString &creator) = 0;
    virtual bool writeToFile(const QString &path) = 0;
    virtual std::optional<QByteArray> writeToMemory() = 0;
    virtual QImage renderPage(int index, QSize pixels) = 0;
    virtual bool contentWithin(int index, qint64 limit) = 0;
    virtual std::optional<QString> text() = 0;
    virtual bool lostXfaForm() = 0;
};

class PdfRendererBackend
{
public:
    virtual ~PdfRendererBackend() = default;
    virtual bool isReady() const = 0;
    virtual int pageCount() const = 0;
    virtual QSizeF pagePointSize(int index) const = 0;
    virtual QImage render(int index, QSize pixels) const = 0;
    virtual QString text(int index) const = 0;
};

class ImagePageWriterBackend
{
public:
    virtual ~ImagePageWriterBackend() = default;
    virtual bool addJpegPage(const QByteArray &jpeg, QSize pixels, QSizeF points, int components) = 0;
    virtual bool addPixelPage(const QImage &image, QSizeF points) = 0;
    virtual int pageCount() const = 0;
    virtual qint64 imageBytes() const = 0;
    virtual bool write(const QString &path) = 0;
};

class PdfEngine
{
public:
    virtual ~PdfEngine() = default;
    virtual std::shared_ptr<PdfDocumentBackend> createDocument() = 0;
    virtual std::shared_ptr<PdfDocumentBackend> openDocument(const QString &path, PdfOpenStatus *status) = 0;
    virtual std::unique_ptr<PdfRendererBackend> createRenderer(QIODevice *device) = 0;
    virtual std::unique_ptr<ImagePageWriterBackend> createImagePageWriter() = 0;
    virtual bool hasForm(const QString &path) = 0;
    virtual bool writeNormalized(const QString &source, const QString &target) = 0;
    virtual bool restoreForm(const QString &source, const QString &rewritten, bool fromNormalized) = 0;
    virtual qint64 drawnContentLimit() = 0;
    virtual void setDrawnContentLimit(qint64 bytes) = 0;
};

// The engine library's one exported function: its engine, made once, never freed.
using PdfEngineEntry = PdfEngine *(*)();
inline constexpr char kPdfEngineEntry[] = "quillbrookPdfEngine";
// The library's file name, and where it lies relative to the folder of the running executable or
// of one of its parents (the same in the build folder and in an install).
inline constexpr char kPdfEngineFile[] = "libquillbrook-pdf.so";
inline constexpr char kPdfEngineFolder[] = "../lib/quillbrook";

// The engine, loaded on the first call; none when its library cannot be loaded, which is said
// once on stderr (see pdfEngineProblem()).
PdfEngine *pdfEngine();
// Why the engine cannot be loaded (loading it if not tried yet); empty when it loads.
QString pdfEngineProblem();
// The folder the engine's library is (or would be) loaded from; its helpers lie there too.
QString pdfEngineFolder();

} // namespace qb
