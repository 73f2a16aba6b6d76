#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

namespace qb::test {

// Small PDFs written by Qt's PDF writer, and variants made with the qpdf tool.
// Each page carries its number as text so tests can tell pages apart.
bool writePdf(const QString &path, const QList<QSizeF> &pagePoints, const QString &label = {});
// One page full of noise: large and badly compressible, so every level can make it smaller.
bool writeImagePdf(const QString &path, int pages = 1);
// A copy of `input` with page `page` (1-based) turned by `degrees`.
bool rotatePdf(const QString &input, const QString &output, int page, int degrees);
// One 200 x 200 pt page whose only mark is an annotation: a black square over its middle
// (50..150 pt on both axes), drawn by the annotation's own appearance.
bool writeAnnotatedPdf(const QString &path);
// One page of photo-like noise with a filled-in text field "name" (value "Alice") and a
// checked box "agree": a form that compression can make smaller. Without `fields` the form has
// none; with `xfa` it has an XFA form (a small template stream) as well. `boxes` are the page's
// boxes; the drawing and the fields sit at `at`, 300 x 300 points.
bool writeFormPdf(const QString &path, bool fields = true, bool xfa = false,
                  const QByteArray &boxes = "/MediaBox [0 0 300 300]", QPointF at = {});
// Whether the document's form has an XFA entry, read with qpdf.
bool hasXfaForm(const QString &pdf);
// "fullname=value" of every form field, read with qpdf; empty when the file has no form.
QStringList formFields(const QString &pdf);
// A copy of `input` that needs the password "secret" to open.
bool encryptPdf(const QString &input, const QString &output);
// A PDF written by hand: `objects` become objects 1, 2, … (object 1 is the catalog), with a
// correct cross-reference table, for files no writer would make.
QByteArray rawPdf(const QList<QByteArray> &objects);
// A page tree whose one /Pages node, holding `pages` pages of 200 x 200 pt, is a kid of each of
// `parents` nodes under the root: read as qpdf reads it, parents x pages pages.
QByteArray sharedPageTree(int parents, int pages);
// `levels` /Pages nodes, each a kid of the one above twice, the last holding one page: 2^levels
// pages as qpdf would count them.
QByteArray doublingPageTree(int levels);
// One 100 x 100 pt page painted black whose drawing instructions unpack to more than `bytes`
// (white space before the fill), in a file of a few kilobytes.
QByteArray inflatingPage(qint64 bytes);
// One 100 x 100 pt page that stays small and within the drawing limit (each form is counted once)
// but whose drawing never ends: every form draws the next one sixteen times, ten levels deep, so
// the last form's square is drawn 16^10 times.
QByteArray endlessPage();
// Runs a tool and gives its standard output; empty on failure.
QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
// A shell script standing in for Ghostscript.
bool writeScript(const QString &path, const QByteArray &body);

// True while this process holds the file open.
bool isFileOpen(const QString &path);

// Holds every thread of the worker pool until it goes, so that work handed to the pool meanwhile
// waits for it.
class HeldWorkers final
{
public:
    HeldWorkers();
    ~HeldWorkers();

private:
    struct Gates;
    std::shared_ptr<Gates> m_gates;
};

constexpr QSizeF letter{612, 792};
constexpr QSizeF a4{595, 842};
constexpr QSizeF landscape{842, 595};

} // namespace qb::test
