#include "DocumentConversions.h"

#include "FileCategory.h"
#include "Loc.h"
#include "RouteSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace qb {
namespace {

constexpr double kPaperWidth = 595;
constexpr double kPaperHeight = 842;
constexpr double kMargin = 54;

ConvertError error(const char *vietnamese)
{
    return ConvertError{LocalizedText{QString::fromUtf8(vietnamese)}};
}

bool isPlainTextForLayout(const QString &ext)
{
    static const QSet<QString> plain = {QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("md"),
                                        QStringLiteral("markdown"), QStringLiteral("text")};
    return plain.contains(ext) || ExtensionSets::codeExts().contains(ext);
}

// The encoding its byte-order mark names, else UTF-8, else ISO Latin-1 (which reads anything).
QString decodePlainText(const QByteArray &bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        const QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QFont bodyFont(bool monospaced)
{
    QFont font = QFontDatabase::systemFont(monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    font.setPointSizeF(monospaced ? 9.5 : 11);
    font.setWeight(QFont::Normal);
    return font;
}

// Fills `document` from the file; a message when it cannot be read here.
std::optional<LiveText> load(QTextDocument &document, const QString &source, bool monospaced)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    const QString ext = pathExtension(source);
    if (isPlainTextForLayout(ext)) {
        document.setDefaultFont(bodyFont(monospaced));
        document.setPlainText(decodePlainText(bytes));
        QTextCharFormat black;
        black.setForeground(Qt::black);
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        all.mergeCharFormat(black);
        return std::nullopt;
    }
    if (ext == QLatin1String("html") || ext == QLatin1String("htm")) {
        document.setDefaultFont(bodyFont(false));
        // Relative images and style sheets resolve next to the file; nothing is fetched from the network.
        document.setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(source).toString());
        document.setHtml(QStringDecoder::decoderForHtml(bytes).decode(bytes));
        return std::nullopt;
    }
    // Word-processor formats have no reader here but LibreOffice.
    return LocalizedText{QStringLiteral("Cần cài LibreOffice để dùng định dạng này")};
}

} // namespace

std::optional<LiveText> printTextToPDF(const QString &source, const QString &output, bool monospaced)
{
    QPdfWriter writer(output);
    writer.setResolution(72); // one device unit is one point
    writer.setPageSize(QPageSize(QSizeF(kPaperWidth, kPaperHeight), QPageSize::Point));
    writer.setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
    writer.setTitle(QFileInfo(source).fileName());
    writer.setCreator(QString());

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    if (auto message = load(document, source, monospaced)) {
        QFile::remove(output);
        return message;
    }
    const QSizeF page(kPaperWidth - 2 * kMargin, kPaperHeight - 2 * kMargin);
    document.setPageSize(page);

    QPainter painter;
    if (!painter.begin(&writer))
        return LocalizedText{QStringLiteral("Không tạo được PDF")};
    // The layout moves a line that would cross a page's end onto the next page, so a line's box
    // may touch the boundary but never crosses it; a box that only touches the drawn band
    // still counts as inside it, so the band stops a hair short of both ends. Drawing the
    // whole page band would write the last line of a page again (clipped, but still text) at
    // the top of the next one.
    constexpr double hair = 0.01;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height() + hair, page.width(), page.height() - 2 * hair));
        painter.restore();
    }
    if (!painter.end())
        return LocalizedText{QStringLiteral("Không tạo được PDF")};
    return std::nullopt;
}

ConvertResult<Produced> convertDocumentToPDF(const QString &source, const QString &jobFolder,
                                             const ConvertOptions &options)
{
    const QString ext = pathExtension(source);
    if (ExtensionSets::documentExts().contains(ext) && !options.engines.soffice.isEmpty())
        return convertWithLibreOffice(source, jobFolder, QStringLiteral("pdf"), options.engines.soffice, {},
                                      options.cancel.get());

    const QString name = fileBaseName(source) + QStringLiteral(".pdf");
    const QString path = QDir(jobFolder).filePath(name);
    const bool monospaced
        = ExtensionSets::codeExts().contains(ext) || ext == QLatin1String("txt") || ext == QLatin1String("log");
    if (const auto message = printTextToPDF(source, path, monospaced))
        return ConvertError{*message};
    if (!QFileInfo(path).isFile())
        return error("Không tạo được PDF");
    return Produced{path, name};
}

} // namespace qb
