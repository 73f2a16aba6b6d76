#include "QpdfForms.h"

#include "QpdfFileWriter.h"
#include "QpdfObjectCopy.h"

#include <QFile>
#include <QUuid>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>

namespace qb {
namespace {

bool openQuietly(QPDF &qpdf, const QString &path)
{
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
    const auto near = [](double x, double y) { return std::abs(x - y) < 0.01; };
    return near(ra.llx, rb.llx) && near(ra.lly, rb.lly) && near(ra.urx, rb.urx) && near(ra.ury, rb.ury);
}

int rotation(QPDFPageObjectHelper &page)
{
    auto rotate = page.getAttribute("/Rotate", false);
    return rotate.isInteger() ? ((rotate.getIntValueAsInt() % 360) + 360) % 360 : 0;
}

// A form-wide entry of the source, copied into the rewritten file's form.
void copyFormEntry(QPDF &to, QPDF &from, QPDFObjectHandle fromForm, QPDFObjectHandle into, const char *key)
{
    if (fromForm.hasKey(key) && !into.hasKey(key))
        into.replaceKey(key, copyFromOther(to, from, fromForm.getKey(key)));
}

// Writes the document beside `path`, then renames it over `path`.
bool replaceWithWrite(QPDF &qpdf, const QString &path)
{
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
        return form.hasAcroForm()
            && (!form.getFormFields().empty() || qpdf.getRoot().getKey("/AcroForm").hasKey("/XFA"));
    } catch (const std::exception &) {
        return false;
    }
}

bool qpdfWriteUnturned(const QString &source, const QString &target)
{
    QPDF qpdf;
    if (!openQuietly(qpdf, source))
        return false;
    bool turned = false;
    try {
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(qpdf).getAllPages()) {
            if (rotation(page) != 0)
                turned = true;
            // Set on every page: a page may inherit its turn from the page tree.
            page.getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
        }
    } catch (const std::exception &) {
        return false;
    }
    return turned && writeQpdfToFile(qpdf, target);
}

bool qpdfRestoreForm(const QString &source, const QString &rewritten, bool turnBack)
{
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
            if (!sameRectangle(fromPages[i].getMediaBox(), toPages[i].getMediaBox())
                || rotation(toPages[i]) != (turnBack ? 0 : turn))
                return false;
            QPDFObjectHandle page = toPages[i].getObjectHandle();
            if (turnBack && turn != 0)
                page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(turn));
            page.removeKey("/Annots");
            toForm.fixCopiedAnnotations(page, fromPages[i].getObjectHandle(), fromForm);
        }
        QPDFObjectHandle fromAcro = from.getRoot().getKey("/AcroForm");
        QPDFObjectHandle toAcro = acroFormMadeIn(to);
        // The XFA form describes the same pages: the document stays whole.
        for (const char *key : {"/NeedAppearances", "/SigFlags", "/DA", "/Q", "/DR", "/XFA"})
            copyFormEntry(to, from, fromAcro, toAcro, key);
        if (QPDFAcroFormDocumentHelper(to).getFormFields().size() != fromForm.getFormFields().size())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    return replaceWithWrite(to, rewritten);
}

} // namespace qb
