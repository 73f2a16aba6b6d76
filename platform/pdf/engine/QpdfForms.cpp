#include "QpdfForms.h"

#include "QpdfFileWriter.h"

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
void copyFormEntry(QPDF &to, QPDFObjectHandle from, QPDFObjectHandle into, const char *key)
{
    if (!from.hasKey(key) || into.hasKey(key))
        return;
    QPDFObjectHandle value = from.getKey(key);
    if (value.isDictionary() || value.isArray() || value.isIndirect())
        value = to.copyForeignObject(value.isIndirect() ? value : value.getOwningQPDF()->makeIndirectObject(value));
    else
        value = QPDFObjectHandle::parse(value.unparse()); // a plain value of this file
    into.replaceKey(key, value);
}

} // namespace

bool qpdfHasFormFields(const QString &path)
{
    QPDF qpdf;
    if (!openQuietly(qpdf, path))
        return false;
    try {
        QPDFAcroFormDocumentHelper form(qpdf);
        return form.hasAcroForm() && !form.getFormFields().empty();
    } catch (const std::exception &) {
        return false;
    }
}

bool qpdfRestoreForm(const QString &source, const QString &rewritten)
{
    QPDF from, to;
    if (!openQuietly(from, source) || !openQuietly(to, rewritten))
        return false;
    const QString written = rewritten + QStringLiteral(".form-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        std::vector<QPDFPageObjectHelper> fromPages = QPDFPageDocumentHelper(from).getAllPages();
        std::vector<QPDFPageObjectHelper> toPages = QPDFPageDocumentHelper(to).getAllPages();
        if (fromPages.size() != toPages.size())
            return false;
        QPDFAcroFormDocumentHelper fromForm(from), toForm(to);
        for (size_t i = 0; i < fromPages.size(); ++i) {
            if (!sameRectangle(fromPages[i].getMediaBox(), toPages[i].getMediaBox())
                || rotation(fromPages[i]) != rotation(toPages[i]))
                return false;
            toPages[i].getObjectHandle().removeKey("/Annots");
            toForm.fixCopiedAnnotations(toPages[i].getObjectHandle(), fromPages[i].getObjectHandle(), fromForm);
        }
        QPDFObjectHandle fromAcro = from.getRoot().getKey("/AcroForm");
        QPDFObjectHandle toAcro = to.getRoot().getKey("/AcroForm");
        if (!toAcro.isDictionary())
            return false;
        for (const char *key : {"/NeedAppearances", "/SigFlags", "/DA", "/Q", "/DR"})
            copyFormEntry(to, fromAcro, toAcro, key);
        if (QPDFAcroFormDocumentHelper(to).getFormFields().size() != fromForm.getFormFields().size())
            return false;
    } catch (const std::exception &) {
        return false;
    }
    if (!writeQpdfToFile(to, written))
        return false;
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(rewritten).constData()) != 0) {
        QFile::remove(written);
        return false;
    }
    return true;
}

} // namespace qb
