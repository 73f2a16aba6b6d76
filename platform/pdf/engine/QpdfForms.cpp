/*
 * Carries an interactive form past a tool that rewrites a PDF's pages. A source can first be
 * written in a normalized shape, with no page rotation and each MediaBox starting at 0,0. Once the
 * pages are rewritten, the restore step checks that they still match the source page by page,
 * undoes the normalization if there was one, and copies annotations, fields and form-wide entries
 * back. Changes are made in memory and written last, so a failed check leaves the rewritten file
 * as it was.
 */
#include "QpdfForms.h"

#include "QpdfFileWriter.h"
#include "QpdfObjectCopy.h"

#include <QFile>
#include <QUuid>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <stdexcept>

namespace qb {
namespace {

bool openQuietly(QPDF &qpdf, const QString &path)
{
    // Damage that qpdf can repair only raises warnings, which are silenced here; a file it cannot
    // open at all gives false.
    qpdf.setSuppressWarnings(true);
    try {
        qpdf.processFile(QFile::encodeName(path).constData());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool sameRectangle(QPDFObjectHandle a, QPDFObjectHandle b)
{
    if (!a.isRectangle() || !b.isRectangle())
        return false;
    const auto ra = a.getArrayAsRectangle(), rb = b.getArrayAsRectangle();
    // Each coordinate may differ by less than 0.01, so numbers rounded by a rewrite still match.
    const auto near = [](double x, double y) { return std::abs(x - y) < 0.01; };
    return near(ra.llx, rb.llx) && near(ra.lly, rb.lly) && near(ra.urx, rb.urx) && near(ra.ury, rb.ury);
}

int rotation(QPDFPageObjectHelper &page)
{
    auto rotate = page.getAttribute("/Rotate", false);
    // Brings negative and oversized turns into 0 to 359: -90 gives 270 and 450 gives 90. A missing
    // or non-integer entry counts as 0.
    return rotate.isInteger() ? ((rotate.getIntValueAsInt() % 360) + 360) % 360 : 0;
}

// The boxes of a page: a tool that moves the MediaBox to 0,0 moves them all with it.
constexpr const char *kPageBoxes[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"};

// Where the page's MediaBox starts.
QPDFObjectHandle::Rectangle mediaBox(QPDFPageObjectHelper &page)
{
    QPDFObjectHandle box = page.getMediaBox();
    // Without a box there is no origin to move from; the callers' catch blocks turn this into
    // false.
    if (!box.isRectangle())
        throw std::runtime_error("page without a MediaBox");
    return box.getArrayAsRectangle();
}

QPDFObjectHandle::Rectangle moved(QPDFObjectHandle::Rectangle r, double dx, double dy)
{
    return {r.llx + dx, r.lly + dy, r.urx + dx, r.ury + dy};
}

// Moves the page's drawing by dx, dy: a move put before all of its content.
void moveDrawing(QPDF &qpdf, QPDFPageObjectHelper &page, double dx, double dy)
{
    // Fixed notation, because PDF numbers have no exponent form.
    const auto number = [](double v) { return QByteArray::number(v, 'f', 6).toStdString(); };
    // The matrix is not wrapped in q and Q, so it stays in force for the content that follows.
    page.addPageContents(QPDFObjectHandle::newStream(&qpdf, "1 0 0 1 " + number(dx) + " " + number(dy) + " cm\n"),
                         true);
}

// Moves the page, its drawing and all its boxes, so that its MediaBox starts at 0,0.
bool moveToOrigin(QPDF &qpdf, QPDFPageObjectHelper &page)
{
    // Held by value, as the loop below replaces the MediaBox while the old corner is still needed.
    // A box of 10 20 610 820 becomes 0 0 600 800, and the drawing moves by -10, -20.
    const auto media = mediaBox(page);
    if (media.llx == 0 && media.lly == 0)
        return false;
    for (const char *key : kPageBoxes) {
        // Read through the page tree: a MediaBox or CropBox may be inherited.
        QPDFObjectHandle box = page.getAttribute(key, false);
        if (box.isRectangle())
            page.getObjectHandle().replaceKey(
                key, QPDFObjectHandle::newFromRectangle(moved(box.getArrayAsRectangle(), -media.llx, -media.lly)));
    }
    moveDrawing(qpdf, page, -media.llx, -media.lly);
    return true;
}

// Gives the rewritten page `to` the boxes of `from` and moves its drawing back with them.
void moveBackFromOrigin(QPDF &qpdf, QPDFPageObjectHelper &to, QPDFPageObjectHelper &from)
{
    const auto media = mediaBox(from);
    if (media.llx == 0 && media.lly == 0)
        return;
    for (const char *key : kPageBoxes) {
        QPDFObjectHandle box = from.getAttribute(key, false);
        // A box the source page lacks is removed, so that none in moved coordinates stays behind.
        if (box.isRectangle())
            to.getObjectHandle().replaceKey(key, QPDFObjectHandle::newFromRectangle(box.getArrayAsRectangle()));
        else
            to.getObjectHandle().removeKey(key);
    }
    moveDrawing(qpdf, to, media.llx, media.lly);
}

// A form-wide entry of the source, copied into the rewritten file's form.
void copyFormEntry(QPDF &to, QPDF &from, QPDFObjectHandle fromForm, QPDFObjectHandle into, const char *key)
{
    // An entry the rewritten file already has wins over the source's.
    if (fromForm.hasKey(key) && !into.hasKey(key))
        into.replaceKey(key, copyFromOther(to, from, fromForm.getKey(key)));
}

// Writes the document beside `path`, then renames it over `path`.
bool replaceWithWrite(QPDF &qpdf, const QString &path)
{
    // qpdf still reads objects from the opened file while it writes, so the output cannot go
    // straight over it. A name in the same directory keeps the rename on one file system, and the
    // random part avoids clashes.
    const QString written = path + QStringLiteral(".form-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeQpdfToFile(qpdf, written))
        return false;
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(written);
        return false;
    }
    return true;
}

} // namespace

bool qpdfHasForm(const QString &path)
{
    QPDF qpdf;
    if (!openQuietly(qpdf, path))
        return false;
    try {
        QPDFAcroFormDocumentHelper form(qpdf);
        // An empty AcroForm does not count as a form, but one that has only XFA data and no fields
        // does.
        return form.hasAcroForm()
            && (!form.getFormFields().empty() || qpdf.getRoot().getKey("/AcroForm").hasKey("/XFA"));
    } catch (const std::exception &) {
        return false;
    }
}

bool qpdfWriteNormalized(const QString &source, const QString &target)
{
    QPDF qpdf;
    if (!openQuietly(qpdf, source))
        return false;
    bool changed = false;
    try {
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(qpdf).getAllPages()) {
            if (rotation(page) != 0)
                changed = true;
            // Set on every page: a page may inherit its turn from the page tree.
            page.getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
            if (moveToOrigin(qpdf, page))
                changed = true;
        }
    } catch (const std::exception &) {
        return false;
    }
    // False also means that no page needed changing; nothing is written to the target then.
    return changed && writeQpdfToFile(qpdf, target);
}

bool qpdfRestoreForm(const QString &source, const QString &rewritten, bool fromNormalized)
{
    // The source has to stay open until the final write, since copied streams may still take their
    // data from it.
    QPDF from, to;
    if (!openQuietly(from, source) || !openQuietly(to, rewritten))
        return false;
    try {
        std::vector<QPDFPageObjectHelper> fromPages = QPDFPageDocumentHelper(from).getAllPages();
        std::vector<QPDFPageObjectHelper> toPages = QPDFPageDocumentHelper(to).getAllPages();
        if (fromPages.size() != toPages.size())
            return false;
        QPDFAcroFormDocumentHelper fromForm(from), toForm(to);
        for (size_t i = 0; i < fromPages.size(); ++i) {
            const int turn = rotation(fromPages[i]);
            const auto media = mediaBox(fromPages[i]);
            const auto expected = fromNormalized ? moved(media, -media.llx, -media.lly) : media;
            // Compares with the shape the rewriting tool was given: for a normalized source page
            // with box 10 20 610 820 turned by 90, that is 0 0 600 800 and no turn.
            if (!sameRectangle(QPDFObjectHandle::newFromRectangle(expected), toPages[i].getMediaBox())
                || rotation(toPages[i]) != (fromNormalized ? 0 : turn))
                return false;
            QPDFObjectHandle page = toPages[i].getObjectHandle();
            if (fromNormalized) {
                if (turn != 0)
                    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(turn));
                // The annotations copied below keep the source's coordinates, so the page has to
                // return to them too.
                moveBackFromOrigin(to, toPages[i], fromPages[i]);
            }
            // Annotations left by the rewrite are dropped, so the page ends up with the source's
            // alone, or with none.
            page.removeKey("/Annots");
            toForm.fixCopiedAnnotations(page, fromPages[i].getObjectHandle(), fromForm);
        }
        QPDFObjectHandle fromAcro = from.getRoot().getKey("/AcroForm");
        QPDFObjectHandle toAcro = acroFormMadeIn(to);
        // The XFA form describes the same pages: the document stays whole.
        for (const char *key : {"/NeedAppearances", "/SigFlags", "/DA", "/Q", "/DR", "/XFA"})
            copyFormEntry(to, from, fromAcro, toAcro, key);
        // Counted through a new helper, which reads the form as it now stands. A different number
        // of fields means the form did not come across whole, and the file is left alone.
        if (QPDFAcroFormDocumentHelper(to).getFormFields().size() != fromForm.getFormFields().size())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    return replaceWithWrite(to, rewritten);
}

} // namespace qb
