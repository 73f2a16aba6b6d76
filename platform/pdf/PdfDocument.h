#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

namespace qb {

class PdfDocumentBackend;

// tooManyOpen: the process had no file descriptor left to open it. noEngine: the PDF engine's
// library could not be loaded (see PdfEngine.h), so no PDF can be read.
enum class PdfOpenStatus { opened, missing, notPdf, locked, tooManyOpen, noEngine };

// Page trees nested deeper than this are refused as unreadable: real files nest a handful of
// levels, hostile ones thousands, which recursive readers cannot survive.
inline constexpr int kMaxPageTreeDepth = 256;
// A page tree whose nodes are shared by several parents stands for their pages once for each
// reference: such a tree standing for more pages than this is refused, as a few kilobytes of it
// could stand for billions.
inline constexpr qint64 kMaxSharedTreePages = 100'000;

// A shared handle to one PDF document: a file opened for reading, or a document being built in
// memory from pages of other documents. Copies share the document. An opened file is held open
// while descriptors are to spare (see ReopenableFile), so replacing or rewriting its path later
// (saving a merge over one of its inputs) does not change what the document reads; of many
// files, those not read lately are closed and open again when read, and fail to read when their
// path no longer names the same file. Not for use from two threads at
// once, with these exceptions: renderPage() and text() of an opened file may run on one other
// thread; an opened file's page count, boxes, rotations and units (read once when it opens) may
// be asked for from any thread; and documents built on different threads may copy pages out of
// the same opened files and be written at the same time (each takes its sources' locks). Any
// thread may let go of the last copy: freeing a long document takes a while, which the GUI thread
// can leave to the worker pool.
class PdfDocument final
{
public:
    PdfDocument() = default;
    // A new document without pages.
    static PdfDocument create();
    // Opens the file; a null document when it is missing, not a PDF (no "%PDF-" in its first
    // 1024 bytes, unreadable, a page tree nested too deeply or sharing nodes to stand for too many
    // pages), or needs a password.
    static PdfDocument open(const QString &path, PdfOpenStatus *status = nullptr);

    bool isNull() const { return !d; }
    bool isSameDocument(const PdfDocument &other) const { return d == other.d; }
    QString path() const; // empty for a built document
    // The file opened (device, inode, size, change time) as text; empty for a built document.
    // Another file put at the same path since has another.
    QString fileIdentity() const;
    // A new descriptor (close-on-exec, the caller closes it) of the file opened, which reads that
    // file whatever its path names since; -1 for a built document, and for an opened one whose
    // descriptor was closed to spare some and whose path now names another file. Any thread.
    int duplicateFile() const;

    int pageCount() const;
    // Boxes in points, as stored (not turned by the rotation); an empty rectangle when there is
    // no such page.
    QRectF mediaBox(int index) const;
    QRectF cropBox(int index) const;
    // The page's own rotation brought into 0..359 (inherited values included).
    int rotation(int index) const;
    // The crop box's size as the page is shown, in points: width and height swapped at 90 and
    // 270 degrees, and scaled by the page's /UserUnit.
    QSizeF displayedSize(int index) const;
    // The page's /UserUnit (points per unit of its boxes); 1 when absent or unusable.
    double userUnit(int index) const;
    // Width times height of the largest image the page draws, nested forms included.
    qint64 largestImagePixels(int index) const;

    // Appends a copy of `source`'s page with `rotation` (degrees, any integer) as its own
    // rotation. The source must stay unchanged until this document has been written.
    bool appendCopyOfPage(const PdfDocument &source, int index, int rotation);
    // Appends an empty page with the media box (0, 0, size) and the given rotation.
    void appendBlankPage(QSizeF size, int rotation);

    QString title() const;
    QString creator() const;
    void setTitleAndCreator(const QString &title, const QString &creator);

    // Writes the whole document; false (and no file left behind) on failure.
    bool writeToFile(const QString &path) const;
    std::optional<QByteArray> writeToMemory() const;
    // After a write: pages came from a document with an XFA form (a form described apart from
    // its pages), which was left out because this document is not that one whole, in its order.
    // A form's fields are carried with their pages; an XFA form only with the whole document.
    bool lostXfaForm() const;

    // Renders the page as it is shown (crop box, rotation applied) stretched to `pixels`,
    // on white. A null image when the page cannot be rendered, also when its drawing
    // instructions inflate beyond drawnContentLimit(): a small file that unpacks to gigabytes
    // would hold the renderer for minutes.
    QImage renderPage(int index, QSize pixels) const;
    // Whether the page's drawing instructions, with those of the forms it draws, stay within
    // `limit` bytes unpacked (unpacking stops at the limit), and the pixels of its images, four
    // bytes each as drawn, within four times `limit`.
    bool contentWithin(int index, qint64 limit) const;
    static qint64 drawnContentLimit();
    // Tests lower it.
    static void setDrawnContentLimit(qint64 bytes);
    // The text layer of every page, pages separated by a line break: empty (or only white space)
    // for a scan. Nothing when the pages cannot be read.
    std::optional<QString> text() const;

private:
    std::shared_ptr<PdfDocumentBackend> d;
};

// Degrees brought into 0..359.
int normalizedRotation(int degrees);

} // namespace qb
