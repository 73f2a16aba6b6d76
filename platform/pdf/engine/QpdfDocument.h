#pragma once

#include "PdfEngine.h"
#include "QtPdfRenderer.h"
#include "ReopenableFile.h"
#include "ThreadlessObject.h"

#include <QBuffer>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qb {

// What the page grid and the merge ask of a page, read once when a file is opened.
struct PageFacts {
    QRectF mediaBox;
    QRectF cropBox;
    int rotation = 0;
    double userUnit = 1;
};

// A PDF document in qpdf: an opened file, or one built from pages of others.
class QpdfDocument final : public PdfDocumentBackend
{
public:
    static std::shared_ptr<QpdfDocument> create();
    static std::shared_ptr<QpdfDocument> open(const QString &path, PdfOpenStatus *status);

    QString path() const override { return filePath; }
    QString fileIdentity() const override { return source ? source->identity() : QString(); }
    int duplicateFile() const override { return source ? source->duplicate() : -1; }
    int pageCount() override;
    QRectF mediaBox(int index) override;
    QRectF cropBox(int index) override;
    int rotation(int index) override;
    QSizeF displayedSize(int index) override;
    double userUnit(int index) override;
    qint64 largestImagePixels(int index) override;
    bool appendCopyOfPage(const std::shared_ptr<PdfDocumentBackend> &source, int index, int rotation) override;
    void appendBlankPage(QSizeF size, int rotation) override;
    QString title() override;
    QString creator() override;
    void setTitleAndCreator(const QString &title, const QString &creator) override;
    bool writeToFile(const QString &path) override;
    std::optional<QByteArray> writeToMemory() override;
    QImage renderPage(int index, QSize pixels) override;
    bool contentWithin(int index, qint64 limit) override;
    std::optional<QString> text() override;
    bool lostXfaForm() override { return xfaLost; }

    static qint64 drawnContentLimit();
    static void setDrawnContentLimit(qint64 bytes);

    // qpdf reads objects from the file as they are first used, so even reading a document
    // changes it: every use of qpdf holds this lock. A document built from this one takes it
    // too, while it copies a page and while it is written.
    std::recursive_mutex qpdfLock;
    QPDF qpdf;
    QString filePath;
    // The opened file, read by the renderer (through `file`) as by qpdf.
    std::shared_ptr<ReopenableFile> source;
    ThreadlessPtr<QIODevice> file;
    // Documents whose pages were copied in; qpdf reads their data when this one is written.
    std::vector<std::shared_ptr<QpdfDocument>> inputs;
    // The interactive form, made when first needed: copied pages bring their fields into it.
    std::unique_ptr<QPDFAcroFormDocumentHelper> form;

    QPDFAcroFormDocumentHelper &acroForm()
    {
        if (!form)
            form = std::make_unique<QPDFAcroFormDocumentHelper>(qpdf);
        return *form;
    }

    // A page copied from a document with a form: its annotations and the fields they belong to
    // are brought in when the document is written, all pages of a source together, so a field
    // whose widgets lie on several of them stays one field.
    struct FormPage {
        QPDFObjectHandle copy;
        QpdfDocument *source = nullptr; // this document or one of `inputs`
        QPDFObjectHandle from;
    };
    std::vector<FormPage> formPages;
    // Set by the last write: pages came from a document with an XFA form that this one could not
    // keep, as it is not that document whole.
    bool xfaLost = false;
    // This document's and its sources' locks held; settledForm() is false where it throws.
    void settleForm();
    bool settledForm();
    // Rendering: built documents are rendered from their bytes, rebuilt after each change.
    // The lock lets another thread draw an opened file's pages while this one reads its
    // structure: drawing touches only the renderer and the file, never qpdf.
    std::mutex renderLock;
    ThreadlessPtr<QBuffer> renderBuffer;
    std::unique_ptr<QtPdfRenderer> renderer;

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

    // Pages are drawn and their text read by Qt Pdf, from the opened file or the written bytes.
    QtPdfRenderer *pageReader();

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

} // namespace qb
