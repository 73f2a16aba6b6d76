/*
 * Builds the PDF files, shell scripts and blocked worker threads that tests run against, and reads
 * facts back out of finished PDFs. Ordinary pages are painted through QPdfWriter, while unusual
 * ones are put together as byte strings and pass through rawPdf, which numbers the objects and
 * writes the cross-reference table. Turning, encrypting, repairing and inspecting are left to the
 * qpdf program through runTool, so those helpers need qpdf to be installed. Failures show up as
 * false or as an empty result.
 */
#include "PdfFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>

namespace qb::test {

namespace {

// ExactMatch keeps Qt from snapping a size close to a standard one to that standard, so pages
// measure just what the test asked for.
QPageSize pageSize(QSizeF points)
{
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

bool writePdf(const QString &path, const QList<QSizeF> &pagePoints, const QString &label)
{
    // The first size is needed before painting starts, and first() must not be called on an empty
    // list.
    if (pagePoints.isEmpty())
        return false;
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so sizes in points serve directly as
    // coordinates.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page begins together with the painter, so its size has to be set before that.
    writer.setPageSize(pageSize(pagePoints.first()));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPixelSize(24);
    painter.setFont(font);
    for (int i = 0; i < pagePoints.size(); ++i) {
        if (i > 0) {
            // A new size applies from the next page on, so it is set before newPage(); the other
            // way round the sizes would lag one page behind.
            writer.setPageSize(pageSize(pagePoints[i]));
            writer.newPage();
        }
        painter.drawText(QPointF(40, 60), QStringLiteral("%1 page %2").arg(label).arg(i + 1));
        // The frame is inset by 20 points on each side: a 612 x 792 page gets a 572 x 752
        // rectangle.
        painter.drawRect(QRectF(20, 20, pagePoints[i].width() - 40, pagePoints[i].height() - 40));
    }
    // end() gives false when the painter never became active, for example because the file could
    // not be opened for writing.
    return painter.end();
}

bool writeImagePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSize(letter));
    QPainter painter(&writer);
    auto *random = QRandomGenerator::global();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        // About 330 dpi of coloured blocks: every level's resolution is low enough to shrink it.
        QImage noise(2800, 3600, QImage::Format_RGB32);
        // Sets only the top left pixel of each 4 x 4 block; the next loop spreads it. The OR fills
        // the top byte, which Format_RGB32 wants to be 0xff.
        for (int y = 0; y < noise.height(); y += 4)
            for (int x = 0; x < noise.width(); x += 4)
                noise.setPixel(x, y, random->generate() | 0xff000000u);
        // Gives each pixel its block's corner colour: at x = 11, y = 6 the masks give 8 and 4, so
        // the pixel copies (8, 4). Where the corner row is the row being written, corners are
        // copied onto themselves and stay intact.
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            const auto *top = reinterpret_cast<const QRgb *>(noise.constScanLine(y & ~3));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = top[x & ~3];
        }
        painter.drawImage(QRectF(0, 0, letter.width(), letter.height()), noise);
    }
    return painter.end();
}

QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    // False both when the program could not be started and when it ran past 120 seconds; one still
    // running is killed as `process` is destroyed.
    if (!process.waitForFinished(120000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    // A tool that ends with a non-zero status still hands back what it printed, so callers that
    // care look at the exit code.
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

bool rotatePdf(const QString &input, const QString &output, int page, int degrees)
{
    int code = -1;
    // qpdf takes a signed angle as relative to the page's present turn, and QString::number writes
    // only the minus sign. Page 2 by -90 gives --rotate=-90:2; by 90 it gives --rotate=+90:2.
    const QString angle = (degrees >= 0 ? QStringLiteral("+") : QString()) + QString::number(degrees);
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--rotate=%1:%2").arg(angle).arg(page), input, output}, &code);
    return code == 0 || code == 3; // 3: done with warnings
}

bool writeAnnotatedPdf(const QString &path)
{
    // Written by hand without a cross-reference table; qpdf rebuilds one.
    const QString raw = path + QStringLiteral(".raw");
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("%PDF-1.4\n"
               "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >>"
               " /Contents 4 0 R /Annots [5 0 R] >> endobj\n"
               "4 0 obj << /Length 0 >> stream\n\nendstream endobj\n"
               "5 0 obj << /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4"
               " /AP << /N 6 0 R >> >> endobj\n"
               "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length 20 >> stream\n"
               "0 g 0 0 100 100 re f\nendstream endobj\n"
               "trailer << /Root 1 0 R /Size 7 >>\n%%EOF\n");
    // Closing flushes the text to disk, where qpdf, a separate process, has to find it.
    file.close();
    int code = -1;
    runTool(QStringLiteral("qpdf"), {raw, path}, &code);
    QFile::remove(raw);
    // Rebuilding the table makes qpdf warn, so 3 counts as success here just like 0.
    return code == 0 || code == 3;
}

bool encryptPdf(const QString &input, const QString &output)
{
    int code = -1;
    // The order is fixed: user password, owner password, key length in bits, then -- to end the
    // encryption options.
    runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QStringLiteral("secret"), QStringLiteral("owner"), QStringLiteral("256"),
             QStringLiteral("--"), input, output},
            &code);
    return code == 0 || code == 3;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    // Run permission is added to what the file already has, and only after closing it, because
    // Linux refuses to run a file that is still open for writing.
    return file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

namespace {

QByteArray stream(const QByteArray &dictionary, const QByteArray &data, bool packed = false)
{
    // qCompress puts a 4-byte length before the zlib data. FlateDecode expects bare zlib data, so
    // those bytes are cut off. /Length below counts the packed bytes.
    const QByteArray bytes = packed ? qCompress(data, 9).mid(4) : data;
    return "<< " + dictionary + (packed ? " /Filter /FlateDecode" : "") + " /Length " + QByteArray::number(bytes.size())
        + " >>\nstream\n" + bytes + "\nendstream";
}

// One 100 x 100 pt page drawing `content` with `resources`, then `objects` (numbered from 5).
QByteArray onePage(const QByteArray &content, const QByteArray &resources, const QList<QByteArray> &objects = {},
                   bool packed = false)
{
    // These four become objects 1 to 4, which is why `objects` start at 5 and `resources` can
    // refer to them by that number.
    const QList<QByteArray> page{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources "
                                     + resources + " >>",
                                 stream("", content, packed)};
    return rawPdf(page + objects);
}

} // namespace

QByteArray inflatingPage(qint64 bytes)
{
    // The spaces are legal between drawing operators and pack to almost nothing; the 21 bytes
    // after them do the painting.
    return onePage(QByteArray(bytes, ' ') + "0 g 0 0 100 100 re f\n", "<< >>", {}, true);
}

QByteArray endlessPage()
{
    constexpr int depth = 10;
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
    QByteArray draws;
    for (int i = 0; i < 16; ++i)
        draws += "q 0.99 0 0 0.99 0.1 0.1 cm /F Do Q\n";
    QList<QByteArray> forms;
    // The form at `level` is object 5 + level and names object 6 + level as its /F, so level 0 is
    // object 5 and draws object 6. Each form looks up /F in its own resources, which lets them all
    // share the text in `draws`.
    for (int level = 0; level < depth - 1; ++level)
        forms << stream(form + " /Resources << /XObject << /F " + QByteArray::number(6 + level) + " 0 R >> >>", draws);
    forms << stream(form, "0 g 10 10 80 80 re f\n");
    return onePage("/F Do", "<< /XObject << /F 5 0 R >> >>", forms);
}

QByteArray rawPdf(const QList<QByteArray> &objects)
{
    QByteArray out("%PDF-1.7\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended, as the table points at the start
        // of "N 0 obj".
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // One more than the objects given, since the table also counts the free entry 0.
    const QByteArray size = QByteArray::number(objects.size() + 1);
    out += "xref\n0 " + size + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, line end included, hence the padding and the space
    // before the newline. The first object follows the 9-byte header, so its entry starts with
    // 0000000009.
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray sharedPageTree(int parents, int pages)
{
    // Objects must be appended in the order these numbers assume: 1 catalog, 2 root, then the
    // parents, the shared node and the pages. With 2 parents and 3 pages the shared node is 5 and
    // the pages are 6 to 8.
    const int shared = 3 + parents;
    const auto ref = [](int object) { return QByteArray::number(object) + " 0 R "; };
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids, leaves;
    for (int i = 0; i < parents; ++i)
        kids += ref(3 + i);
    for (int i = 0; i < pages; ++i)
        leaves += ref(shared + 1 + i);
    // The product is formed in 64 bits, so large arguments do not overflow int.
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qint64(parents) * pages) + " >>";
    for (int i = 0; i < parents; ++i)
        objects << "<< /Type /Pages /Kids [" + ref(shared) + "] /Count " + QByteArray::number(pages) + " /Parent 2 0 R >>";
    // A node can name one /Parent only, so the shared one names the first of them, object 3.
    objects << "<< /Type /Pages /Kids [" + leaves + "] /Count " + QByteArray::number(pages) + " /Parent 3 0 R >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent " + ref(shared) + "/MediaBox [0 0 200 200] >>";
    return rawPdf(objects);
}

QByteArray doublingPageTree(int levels)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i) {
        // Node i is object 2 + i and its kid the object after it. With 3 levels the nodes are 2 to
        // 4 and the page is 5, reached along 2 x 2 x 2 paths.
        const QByteArray next = QByteArray::number(3 + i) + " 0 R";
        objects << "<< /Type /Pages /Kids [" + next + " " + next + "] /Count 1 >>";
    }
    objects << "<< /Type /Page /MediaBox [0 0 200 200] >>";
    return rawPdf(objects);
}

bool writeFormPdf(const QString &path, bool fields, bool xfa, const QByteArray &boxes, QPointF at)
{
    const QByteArray x = QByteArray::number(at.x()), y = QByteArray::number(at.y());
    const auto rect = [&](int llx, int lly, int urx, int ury) {
        return "/Rect [" + QByteArray::number(llx + at.x()) + " " + QByteArray::number(lly + at.y()) + " "
            + QByteArray::number(urx + at.x()) + " " + QByteArray::number(ury + at.y()) + "]";
    };
    QByteArray noise(300 * 300 * 3, Qt::Uninitialized);
    auto *random = QRandomGenerator::global();
    // i / 3 % 300 is the pixel's column, so brightness rises to the right under the noise. The
    // largest value is 128 + 63 + 299 / 5 = 250, which still fits a byte.
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(128 + (random->bounded(64)) + (i / 3 % 300) / 5);
    // The first cm moves everything by `at`, as rect() does for the fields; the second lies
    // between q and Q so that its 300-fold scaling ends with the image and does not reach the
    // text.
    const QByteArray content
        = "1 0 0 1 " + x + " " + y + " cm q 300 0 0 300 0 0 cm /Im0 Do Q BT /Helv 12 Tf 20 280 Td (Form) Tj ET\n";
    const QByteArray check = "0 0 1 rg 2 2 12 12 re f\n";
    const QByteArray template_ = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template/></xdp:xdp>";
    QFile file(path);
    // The object numbers used inside are positions in this list, so all eleven are written even
    // when `fields` or `xfa` is off; only the references to them are left out. write() gives -1 on
    // failure.
    return file.open(QIODevice::WriteOnly)
        && file.write(rawPdf({
               "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + QByteArray(fields ? "4 0 R 8 0 R" : "")
                   + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >>" + (xfa ? " /XFA 11 0 R" : "")
                   + " >> >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R " + boxes + " " + QByteArray(fields ? "/Annots [4 0 R 8 0 R] " : "")
                   + "/Contents 5 0 R /Resources << /Font << /Helv 6 0 R >> /XObject << /Im0 7 0 R >> >> >>",
               "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) " + rect(20, 200, 200, 230)
                   + " /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
               "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               "<< /Type /XObject /Subtype /Image /Width 300 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Length "
                   + QByteArray::number(noise.size()) + " >>\nstream\n" + noise + "\nendstream",
               "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes " + rect(20, 150, 36, 166)
                   + " /P 3 0 R /F 4 /AP << /N << /Yes 9 0 R /Off 10 0 R >> >> >>",
               "<< /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length " + QByteArray::number(check.size())
                   + " >>\nstream\n" + check + "\nendstream",
               "<< /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length 0 >>\nstream\n\nendstream",
               "<< /Length " + QByteArray::number(template_.size()) + " >>\nstream\n" + template_ + "\nendstream",
           }))
            > 0;
}

bool hasXfaForm(const QString &pdf)
{
    // --qdf and disabled object streams put dictionaries into the output as plain text, where a
    // byte search can find the key. If qpdf fails, the answer is false.
    return runTool("qpdf", {"--qdf", "--object-streams=disable", pdf, "-"}).contains("/XFA ");
}

QStringList formFields(const QString &pdf)
{
    const QByteArray json = runTool("qpdf", {"--json=2", "--json-key=acroform", pdf});
    QStringList fields;
    const QJsonArray list = QJsonDocument::fromJson(json)["acroform"]["fields"].toArray();
    // Values keep qpdf's JSON notation: a text string is prefixed with u: and a name with a slash,
    // as in name=u:Alice and agree=/Yes.
    for (const QJsonValue &field : list)
        fields << field["fullname"].toString() + "=" + field["value"].toString();
    // Sorted, so that comparisons do not depend on the order of the fields in the file.
    fields.sort();
    return fields;
}

bool isFileOpen(const QString &path)
{
    // On Linux each entry here is a link named after a descriptor and pointing to the file it has
    // open.
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd"))
                                  .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    return std::any_of(fds.cbegin(), fds.cend(),
                       [&](const QFileInfo &fd) { return fd.symLinkTarget() == QFileInfo(path).canonicalFilePath(); });
}

// Shared between the object and its pool tasks. Each task holds its own reference, so the
// semaphores stay alive until the last task has passed them, even when the HeldWorkers is already
// gone.
struct HeldWorkers::Gates {
    QSemaphore started;
    QSemaphore release;
    // Read once and kept, so that the tasks started, awaited and released are the same number even
    // if the pool's limit changes meanwhile.
    const int count = QThreadPool::globalInstance()->maxThreadCount();
};

HeldWorkers::HeldWorkers()
    : m_gates(std::make_shared<Gates>())
{
    for (int i = 0; i < m_gates->count; ++i)
        QThreadPool::globalInstance()->start([gates = m_gates] {
            gates->started.release();
            gates->release.acquire();
        });
    // Returns only when `count` tasks are running at once. Without this wait, work queued by the
    // test could still find a free thread. If the pool is busy, it blocks until the earlier work
    // is done.
    m_gates->started.acquire(m_gates->count);
}

HeldWorkers::~HeldWorkers()
{
    // Lets the tasks go but does not wait for them to end.
    m_gates->release.release(m_gates->count);
}

} // namespace qb::test
