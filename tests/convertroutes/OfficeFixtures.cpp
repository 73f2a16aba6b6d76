/*
 * Writes the smallest Word and Excel packages the tests need, and extracts the text of a PDF for
 * comparison. Each package is put together as XML strings in memory and then written in one go by
 * writeZip. The parts refer to each other by path and relationship id, so a renamed part has to be
 * changed in the content types, the relationships and the ZIP entry list together. Reading a PDF
 * back is left to the pdftotext program.
 */
#include "OfficeFixtures.h"

#include "ZipFixture.h"

#include <QProcess>

namespace qb::test {
namespace {

// Each part starts with this text, since an XML declaration is valid only at the very start of a
// document.
const QByteArray xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Builds the package's root relationships, which tell a reader where the main part is. The type is
// just the last piece of the relationship URI, such as "officeDocument", and the target is
// relative to the package root.
QByteArray packageRels(const char *type, const char *target)
{
    return xmlHead
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        + type + "\" Target=\"" + target + "\"/></Relationships>";
}

} // namespace

bool writeDocx(const QString &path, const QString &text)
{
    // The two defaults go by file extension and would make document.xml plain XML. The override
    // for its part name marks it as the main Word document.
    const QByteArray types = xmlHead
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // The text goes into the markup as it stands, so it must already be valid XML character data.
    const QByteArray document = xmlHead
        + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
          "<w:t>"
        + text.toUtf8() + "</w:t></w:r></w:p></w:body></w:document>";
    return writeZip(path,
                    {{QStringLiteral("[Content_Types].xml"), types},
                     {QStringLiteral("_rels/.rels"), packageRels("officeDocument", "word/document.xml")},
                     {QStringLiteral("word/document.xml"), document}});
}

bool writeWorkbookWithHiddenSheet(const QString &path, const QString &visibleText, const QString &hiddenText,
                                  const QString &visibleName)
{
    const QByteArray sheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    // The workbook, both sheets and the shared strings all end in .xml, so each needs an override
    // of its own to get its real content type.
    const QByteArray types = xmlHead
        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\""
        + sheetType
        + "\"/>"
          "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\""
        + sheetType
        + "\"/>"
          "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
    // The r:id values lead to the sheet files through workbookRels. The print area's localSheetId
    // counts sheets from zero, so 1 means the second sheet, "Secret", although that sheet's own
    // sheetId is 2.
    const QByteArray workbook = xmlHead
        + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
          "<sheet name=\""
        + visibleName.toUtf8()
        + "\" sheetId=\"1\" r:id=\"rId1\"/>"
          "<sheet name=\"Secret\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/></sheets><definedNames>"
          "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Secret!$A$1:$A$1</definedName>"
          "</definedNames></workbook>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // These targets are relative to the xl folder that holds the workbook, so
    // "worksheets/sheet1.xml" is the ZIP entry xl/worksheets/sheet1.xml.
    const QByteArray workbookRels = xmlHead
        + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\""
        + rel
        + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\""
        + rel
        + "worksheet\" Target=\"worksheets/sheet2.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\""
        + rel
        + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
          "</Relationships>";
    // A cell of type "s" holds an index into the shared strings, not the text itself. Hence
    // sheet(0) shows the first string, visibleText, and sheet(1) the second, hiddenText.
    const auto sheet = [](int index) {
        return xmlHead
            + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
              "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>"
            + QByteArray::number(index)
            + "</v></c></row>"
              "</sheetData></worksheet>";
    };
    // The order of the two strings must match the indexes given to the sheets. Without
    // xml:space="preserve" a reader could drop the two spaces at the end of the visible text.
    const QByteArray strings = xmlHead
        + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"2\" uniqueCount=\"2\">"
          "<si><t xml:space=\"preserve\">"
        + visibleText.toUtf8()
        + "  </t></si>"
          "<si><t>"
        + hiddenText.toUtf8() + "</t></si></sst>";
    return writeZip(path,
                    {{QStringLiteral("[Content_Types].xml"), types},
                     {QStringLiteral("_rels/.rels"), packageRels("officeDocument", "xl/workbook.xml")},
                     {QStringLiteral("xl/workbook.xml"), workbook},
                     {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
                     {QStringLiteral("xl/worksheets/sheet1.xml"), sheet(0)},
                     {QStringLiteral("xl/worksheets/sheet2.xml"), sheet(1)},
                     {QStringLiteral("xl/sharedStrings.xml"), strings}});
}

QString pdfText(const QString &path)
{
    QProcess process;
    // The final "-" sends the text to standard output, so no temporary file is needed. "-q" keeps
    // the tool's own messages quiet.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")});
    // A missing pdftotext also ends here, because waiting for a process that did not start returns
    // false.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace qb::test
