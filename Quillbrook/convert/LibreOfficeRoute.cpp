/*
 * Runs the office suite as an external tool and, for spreadsheets going to PDF, first edits a copy
 * of the workbook. `convertThroughLibreOffice` picks the path; each run goes through
 * `convertWithLibreOffice`, which locks the profile, starts the tool and then looks for the file
 * under the name it expects. Preparation unpacks the workbook, edits up to three XML parts and
 * packs them again. It is optional: when it yields nothing, or its copy fails to export, the
 * user's own file is exported.
 */
#include "LibreOfficeRoute.h"

#include "CurrentLanguage.h"
#include "FileCategory.h"
#include "FileTree.h"
#include "Loc.h"
#include "OfficeProfile.h"
#include "RouteSupport.h"
#include "SheetRewriters.h"
#include "ToolRunner.h"
#include "ToolTimeouts.h"
#include "WorkbookPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace qb {
namespace {

// These are unpacked as they are; the older and OpenDocument formats below have to pass through
// the suite to become xlsx first.
const QSet<QString> openXMLSheetExts{QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xltx"),
                                     QStringLiteral("xltm")};
const QSet<QString> convertibleSheetExts{QStringLiteral("xls"), QStringLiteral("xlt"), QStringLiteral("ods"),
                                         QStringLiteral("ots"), QStringLiteral("fods")};

// Limits in bytes on disk. A larger part stays unedited, while the other parts are still handled.
constexpr qint64 kSharedStringsLimit = 149'999'999;
constexpr qint64 kStylesLimit = 49'999'999;

// Reads a whole part as UTF-8; a negative limit means no limit. Invalid text is refused, because
// writing it back would store replacement characters in place of the original bytes. The stateless
// flag makes a sequence cut off at the end count as an error too.
std::optional<QString> readPart(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || (limit >= 0 && file.size() > limit))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool writePart(const QString &path, const QString &text)
{
    // The text goes to a temporary file that replaces the part only on commit, so a failed write
    // leaves the old part whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
}

// Edits one part in place; false only when an edited part could not be written back.
bool editPart(const QString &path, qint64 limit, std::optional<QString> (*edit)(const QString &), bool &changed)
{
    // A part that is missing, too large or not UTF-8 is skipped without failing the preparation; a
    // workbook need not have shared strings, for example.
    const auto text = readPart(path, limit);
    if (!text)
        return true;
    const auto edited = edit(*text);
    if (!edited)
        return true;
    // The flag is only ever set here, not cleared, so one variable can collect the outcome of
    // several calls.
    changed = true;
    return writePart(path, *edited);
}

// The suite starts UTF-8 text with a byte-order mark; plain text here has none. False only when
// a file with a mark could not be rewritten.
bool dropByteOrderMark(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.peek(3) != QByteArrayLiteral("\xEF\xBB\xBF"))
        return true;
    // `peek` did not move the read position, so the data still begins with the three bytes of the
    // mark.
    const QByteArray bytes = file.readAll().mid(3);
    // Closed before the commit below replaces the same path, since some platforms refuse to
    // replace an open file.
    file.close();
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace

QString libreOfficeExportFormat(const QString &format)
{
    // Bare "csv" writes the system's 8-bit character set: every letter outside it becomes "?".
    // Comma, double quote, UTF-8 (76), from the first line.
    if (format == QLatin1String("csv"))
        return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1");
    return format;
}

QString libreOfficeImportFilter(const QString &source)
{
    // Without a filter a text table is read in the system's 8-bit character set.
    const QString extension = QFileInfo(source).suffix().toLower();
    if (extension == QLatin1String("csv"))
        return QStringLiteral("--infilter=CSV:44,34,76,1");
    // The first number is the separator's character code, 9 for a tab; the rest matches the CSV
    // filter.
    if (extension == QLatin1String("tsv"))
        return QStringLiteral("--infilter=CSV:9,34,76,1");
    return {};
}

QStringList libreOfficeArguments(const QString &profileFolder, const QString &format, const QString &outputFolder,
                                 const QString &source)
{
    QStringList arguments{QStringLiteral("-env:UserInstallation=") + officeProfileUrl(profileFolder),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck")};
    if (const QString filter = libreOfficeImportFilter(source); !filter.isEmpty())
        arguments.append(filter);
    arguments << QStringLiteral("--convert-to") << libreOfficeExportFormat(format) << QStringLiteral("--outdir")
              << outputFolder << source;
    return arguments;
}

QString libreOfficeOutputName(const QString &source, const QString &format)
{
    // Must agree with the name the suite chooses, or a successful run is reported as having made
    // no file. Only the part before the first colon counts: "txt:Text" gives the extension "txt".
    return fileBaseName(source) + QLatin1Char('.') + format.section(QLatin1Char(':'), 0, 0);
}

ConvertResult<Produced> convertWithLibreOffice(const QString &source, const QString &outputFolder,
                                               const QString &format, const QString &soffice, const QString &locale,
                                               CancelToken *cancel)
{
    const auto profile = officeProfileFolder(locale);
    if (!profile)
        return ConvertError{LocalizedText{QStringLiteral("Không chạy được %@"), {QFileInfo(soffice).fileName()}}};
    // An absolute path keeps the tool from depending on its working directory.
    const QString absoluteSource = QFileInfo(source).absoluteFilePath();
    {
        // The lock covers both writing the locale and the run that reads it, so another holder of
        // the lock cannot change the profile in between. The block ends it before the output is
        // examined.
        const OfficeProfileLock lock(*profile);
        if (!locale.isEmpty())
            writeOfficeLocaleProfile(*profile, locale);
        if (const auto error = runTool(soffice, libreOfficeArguments(*profile, format, outputFolder, absoluteSource),
                                       {}, {}, officeTimeout(source), cancel))
            return *error;
    }
    const QString name = libreOfficeOutputName(source, format);
    const QString output = QDir(outputFolder).filePath(name);
    // A run without an error is not taken as proof of a result; the file itself has to be there.
    if (!QFileInfo(output).isFile()) {
        const QString extension = format.section(QLatin1Char(':'), 0, 0).toUpper();
        return ConvertError{LocalizedText{QStringLiteral("LibreOffice không tạo được file %@"), {extension}}};
    }
    if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) && !dropByteOrderMark(output))
        return ConvertError{
            LocalizedText{QStringLiteral("LibreOffice không tạo được file %@"), {QStringLiteral("TXT")}}};
    return Produced{output, name};
}

std::optional<QString> fixSpreadsheetForPDF(const QString &source, const QString &jobFolder, const QString &soffice,
                                            CancelToken *cancel)
{
    const QString extension = QFileInfo(source).suffix().toLower();
    const QDir job(jobFolder);
    QString workbook;
    if (openXMLSheetExts.contains(extension)) {
        workbook = source;
    } else if (convertibleSheetExts.contains(extension)) {
        // The intermediate xlsx gets its own folder, apart from the final output, and is made
        // without a locale.
        const QString inter = job.filePath(QStringLiteral("sheet-inter"));
        if (!QDir().mkpath(inter))
            return std::nullopt;
        const auto converted = convertWithLibreOffice(source, inter, QStringLiteral("xlsx"), soffice, {}, cancel);
        if (!converted)
            return std::nullopt;
        workbook = converted.value().temp;
    } else {
        return std::nullopt;
    }

    const QString stage = job.filePath(QStringLiteral("sheet-stage"));
    // Parts left from an earlier attempt would otherwise be packed into the new workbook.
    removeTree(stage);
    // `unpackWorkbook` and later `packWorkbook` yield a true value on failure, hence the tests
    // without a negation.
    if (!QDir().mkpath(stage) || unpackWorkbook(workbook, stage))
        return std::nullopt;

    bool changed = false;
    const QDir parts(stage);
    // The first part that cannot be written back ends the chain, and the staged copy is given up
    // rather than packed half edited.
    if (!editPart(parts.filePath(QStringLiteral("xl/workbook.xml")), -1, dropHiddenSheetPrintAreas, changed)
        || !editPart(parts.filePath(QStringLiteral("xl/sharedStrings.xml")), kSharedStringsLimit,
                     trimSharedStringTrailingSpaces, changed)
        || !editPart(parts.filePath(QStringLiteral("xl/styles.xml")), kStylesLimit, dropDashPlaceholders, changed))
        return std::nullopt;
    if (!changed)
        return std::nullopt;

    const QString fixed = job.filePath(QStringLiteral("sheet-fixed"));
    if (!QDir().mkpath(fixed))
        return std::nullopt;
    // Keeping the source's base name gives the PDF the same name whichever file is exported:
    // budget.ods becomes budget.xlsx in "sheet-fixed", then budget.pdf. An xlsm keeps its
    // extension, as its package was only edited.
    const QString name = fileBaseName(source) + QLatin1Char('.')
        + (openXMLSheetExts.contains(extension) ? extension : QStringLiteral("xlsx"));
    const QString output = QDir(fixed).filePath(name);
    QFile::remove(output);
    if (packWorkbook(stage, output) || !QFileInfo(output).isFile())
        return std::nullopt;
    return output;
}

ConvertResult<QList<Produced>> convertThroughLibreOffice(const QString &source, const QString &jobFolder,
                                                         const QString &format, const ConvertOptions &options)
{
    const QString soffice = options.engines.soffice;
    if (soffice.isEmpty())
        return ConvertError{LocalizedText{QStringLiteral("Cần cài LibreOffice để dùng định dạng này")}};
    const QString extension = QFileInfo(source).suffix().toLower();
    // Only the bare "pdf" leads to preparation; a format with a filter after a colon is exported
    // directly.
    if (format != QLatin1String("pdf") || !ExtensionSets::spreadsheetExts().contains(extension)) {
        auto produced = convertWithLibreOffice(source, jobFolder, format, soffice, {}, options.cancel.get());
        if (!produced)
            return produced.error();
        return QList<Produced>{produced.value()};
    }

    const QString locale = currentLanguage() == AppLanguage::vi ? QStringLiteral("vi-VN") : QString();
    CancelToken *cancel = options.cancel.get();
    // An error from the prepared copy is not returned. The export of the user's file below decides
    // the result.
    if (const auto prepared = fixSpreadsheetForPDF(source, jobFolder, soffice, cancel)) {
        const auto produced = convertWithLibreOffice(*prepared, jobFolder, format, soffice, locale, cancel);
        if (produced)
            return QList<Produced>{produced.value()};
    }
    auto produced = convertWithLibreOffice(source, jobFolder, format, soffice, locale, cancel);
    if (!produced)
        return produced.error();
    return QList<Produced>{produced.value()};
}

} // namespace qb
