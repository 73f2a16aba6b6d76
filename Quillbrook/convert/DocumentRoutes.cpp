/*
 * Turns documents and text files into other formats, extracts the text of PDFs and copies files
 * under new names, leaving each result in the job folder. convertTextDocument picks the path by
 * extension: plain text, code and HTML are loaded into a QTextDocument, which is written directly
 * as txt, html or odt, while rich documents go straight to LibreOffice. Other targets for a
 * QTextDocument take two steps, first an intermediate odt and then LibreOffice. Failures come back
 * as a ConvertError holding a localized message, and success as a Produced with the path and file
 * name.
 */
#include "DocumentRoutes.h"

#include "FileCategory.h"
#include "LibreOfficeRoute.h"
#include "Loc.h"
#include "PdfDocument.h"
#include "RouteSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <memory>

namespace qb {
namespace {

bool isHtmlSource(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == QLatin1String("html") || extension == QLatin1String("htm");
}

// UTF-8 is tried first because Latin-1 accepts every byte sequence and would never report a
// mismatch. A lone byte E9, for example, is invalid UTF-8, so the whole file is read again as
// Latin-1 and gives "é".
QString decodeTextFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy proxy, and the conversion runs when it is assigned to a QString.
    // Declaring this with auto would leave hasError() false below.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromLatin1(bytes);
}

ConvertError writeFailed()
{
    return ConvertError{LocalizedText{QStringLiteral("Không ghi được file kết quả")}};
}

// QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed open or
// a short write leaves no partial file at the path.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Plain text, code and HTML as a text document; nothing when the file cannot be read.
std::unique_ptr<QTextDocument> readTextDocument(const QString &source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QString text = decodeTextFile(file.readAll());
    auto document = std::make_unique<QTextDocument>();
    if (isHtmlSource(source))
        document->setHtml(text);
    else
        document->setPlainText(text);
    return document;
}

// A format other than txt or html is written as ODF, so callers must pass only txt, html or odt
// here.
ConvertResult<Produced> writeTextDocument(const QTextDocument &document, const QString &output, const QString &format)
{
    bool written = false;
    if (format == QLatin1String("txt")) {
        written = writeBytes(output, document.toPlainText().toUtf8());
    } else if (format == QLatin1String("html")) {
        written = writeBytes(output, document.toHtml().toUtf8());
    } else {
        QTextDocumentWriter writer(output, "odf");
        written = writer.write(&document);
    }
    if (!written)
        return writeFailed();
    return Produced{output, QFileInfo(output).fileName()};
}

// The suite's export filter for text targets, so the result is UTF-8 whatever the locale.
QString officeFormat(const QString &format)
{
    // Needed only on the rich-document path, since textDocumentToFormat writes txt itself and
    // never hands it to the suite.
    if (format == QLatin1String("txt"))
        return QStringLiteral("txt:Text (encoded):UTF8");
    return format;
}

ConvertResult<Produced> textDocumentToFormat(const QString &source, const QString &jobFolder, const QString &format,
                                             const ConvertOptions &options)
{
    const auto document = readTextDocument(source);
    if (!document)
        return ConvertError{LocalizedText{QStringLiteral("Không đọc được file")}};
    const QString name = fileBaseName(source) + QLatin1Char('.') + format;
    if (format == QLatin1String("txt") || format == QLatin1String("html") || format == QLatin1String("odt"))
        return writeTextDocument(*document, QDir(jobFolder).filePath(name), format);

    if (options.engines.soffice.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Cần cài LibreOffice để dùng định dạng này")}};
    // The intermediate odt carries the source's base name, so the file handed to LibreOffice is
    // still named after the source. Its own subfolder keeps it apart from results placed directly
    // in the job folder.
    const QString inter = QDir(jobFolder).filePath(QStringLiteral("text-inter"));
    if (!QDir().mkpath(inter))
        return writeFailed();
    const auto odt = writeTextDocument(*document, QDir(inter).filePath(fileBaseName(source) + QStringLiteral(".odt")),
                                       QStringLiteral("odt"));
    if (!odt)
        return odt;
    return convertWithLibreOffice(odt.value().temp, jobFolder, format, options.engines.soffice, {},
                                  options.cancel.get());
}

} // namespace

bool isPlainTextSource(const QString &path)
{
    static const QSet<QString> plain{QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("md"),
                                     QStringLiteral("markdown"), QStringLiteral("text")};
    const QString extension = QFileInfo(path).suffix().toLower();
    return plain.contains(extension) || ExtensionSets::codeExts().contains(extension);
}

ConvertResult<Produced> extractPDFText(const QString &source, const QString &jobFolder)
{
    PdfOpenStatus status = PdfOpenStatus::opened;
    const PdfDocument document = PdfDocument::open(source, &status);
    if (status == PdfOpenStatus::locked)
        return ConvertError{LocalizedText{QStringLiteral("PDF có mật khẩu")}};
    if (status == PdfOpenStatus::noEngine)
        return ConvertError{LocalizedText{QStringLiteral("Thiếu bộ xử lý PDF (libquillbrook-pdf.so): hãy cài lại Quillbrook")}};
    // Statuses other than locked and noEngine get this far, and an empty optional is then reported
    // as an unreadable PDF.
    const std::optional<QString> text = document.text();
    if (!text)
        return ConvertError{LocalizedText{QStringLiteral("Không đọc được PDF")}};
    // Trimming serves this test only; the file written below keeps its leading and trailing white
    // space.
    if (text->trimmed().isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("PDF không có lớp văn bản (có thể là bản quét)")}};

    const QString name = fileBaseName(source) + QStringLiteral(".txt");
    const QString output = QDir(jobFolder).filePath(name);
    // Page text comes with the line ends of each producer mixed; the result uses line feeds.
    QString lines = *text;
    // The pairs must go first: "a\r\nb\rc" becomes "a\nb\nc", whereas replacing lone carriage
    // returns first would turn the pair into two line feeds.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!writeBytes(output, lines.toUtf8()))
        return writeFailed();
    return Produced{output, name};
}

ConvertResult<Produced> convertTextDocument(const QString &source, const QString &jobFolder, const QString &format,
                                            const ConvertOptions &options)
{
    if (isPlainTextSource(source) || isHtmlSource(source))
        return textDocumentToFormat(source, jobFolder, format, options);
    if (options.engines.soffice.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Cần cài LibreOffice để dùng định dạng này")}};
    auto produced = convertWithLibreOffice(source, jobFolder, officeFormat(format), options.engines.soffice, {},
                                           options.cancel.get());
    return produced;
}

ConvertResult<Produced> copyAs(const QString &source, const QString &jobFolder, const QString &name)
{
    const QString output = QDir(jobFolder).filePath(name);
    QFile file(source);
    // QFile::copy never overwrites, so a file already present under that name makes this fail, and
    // the reason fills the message's placeholder.
    if (!file.copy(output))
        return ConvertError{LocalizedText{QStringLiteral("Không sao chép được file: %@"), {file.errorString()}}};
    return Produced{output, name};
}

} // namespace qb
