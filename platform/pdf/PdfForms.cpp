#include "PdfForms.h"

#include "PdfEngine.h"

namespace qb {

bool pdfHasFormFields(const QString &path)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->hasFormFields(path);
}

bool restorePdfForm(const QString &source, const QString &rewritten)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->restoreForm(source, rewritten);
}

} // namespace qb
