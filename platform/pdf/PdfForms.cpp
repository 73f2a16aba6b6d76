#include "PdfForms.h"

#include "PdfEngine.h"

namespace qb {

bool pdfHasForm(const QString &path)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->hasForm(path);
}

bool writeUnturnedPdf(const QString &source, const QString &target)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->writeUnturned(source, target);
}

bool restorePdfForm(const QString &source, const QString &rewritten, bool turnBack)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->restoreForm(source, rewritten, turnBack);
}

} // namespace qb
