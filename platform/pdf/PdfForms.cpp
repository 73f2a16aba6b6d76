/*
 * Hands form questions and rewrites to the PDF engine, loading it if needed; without an engine the
 * answer is false and no file is touched.
 */
#include "PdfForms.h"

#include "PdfEngine.h"

namespace qb {

bool pdfHasForm(const QString &path)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->hasForm(path);
}

bool writeNormalizedPdf(const QString &source, const QString &target)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->writeNormalized(source, target);
}

bool restorePdfForm(const QString &source, const QString &rewritten, bool fromNormalized)
{
    PdfEngine *engine = pdfEngine();
    return engine && engine->restoreForm(source, rewritten, fromNormalized);
}

} // namespace qb
