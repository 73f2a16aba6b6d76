/*
 * Joins the abstract PDF engine to its implementations: structure goes to QpdfDocument, form work
 * to the qpdf functions, and drawing to QtPdfRenderer. The engine holds no state of its own, as
 * each call is passed straight on. The one C-linkage function hands out the shared instance.
 */
#include "PdfEngine.h"
#include "QpdfDocument.h"
#include "QpdfForms.h"
#include "QpdfImagePageWriter.h"
#include "QtPdfRenderer.h"

namespace qb {
namespace {

// The engine this library gives the program: qpdf for the structure, Qt Pdf for drawing.
class QpdfEngine final : public PdfEngine
{
public:
    std::shared_ptr<PdfDocumentBackend> createDocument() override { return QpdfDocument::create(); }
    std::shared_ptr<PdfDocumentBackend> openDocument(const QString &path, PdfOpenStatus *status) override
    {
        return QpdfDocument::open(path, status);
    }
    std::unique_ptr<PdfRendererBackend> createRenderer(QIODevice *device) override
    {
        return std::make_unique<QtPdfRenderer>(device);
    }
    std::unique_ptr<ImagePageWriterBackend> createImagePageWriter() override
    {
        return std::make_unique<QpdfImagePageWriter>();
    }
    bool hasForm(const QString &path) override { return qpdfHasForm(path); }
    bool writeNormalized(const QString &source, const QString &target) override
    {
        return qpdfWriteNormalized(source, target);
    }
    bool restoreForm(const QString &source, const QString &rewritten, bool fromNormalized) override
    {
        return qpdfRestoreForm(source, rewritten, fromNormalized);
    }
    qint64 drawnContentLimit() override { return QpdfDocument::drawnContentLimit(); }
    // Pages a document has already judged keep their verdict in its drawable map until that is
    // cleared.
    void setDrawnContentLimit(qint64 bytes) override { QpdfDocument::setDrawnContentLimit(bytes); }
};

} // namespace
} // namespace qb

extern "C" qb::PdfEngine *quillbrookPdfEngine()
{
    // Made on the first call and never deleted, so the pointer stays valid until the process ends.
    static qb::QpdfEngine *engine = new qb::QpdfEngine;
    return engine;
}
