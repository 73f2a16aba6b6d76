/*
 * Checks three functions that rewrite pieces of spreadsheet XML held as plain strings. Each
 * returns the new text, or no value when there was nothing to change, so a caller can tell the two
 * apart. Every test is a table of input and expected text, with orNone turning a missing value
 * into a marker that a row can name.
 */
#include "SheetRewriters.h"

#include <QTest>

using namespace qb;

namespace {

// Stands for "no value returned". An empty string would not do, since it could also be a rewritten
// text.
const QString none = QStringLiteral("<unchanged>");

QString orNone(const std::optional<QString> &text)
{
    return text.value_or(none);
}

QString workbook(const QString &sheets, const QString &names)
{
    return QStringLiteral("<workbook><sheets>") + sheets + QStringLiteral("</sheets><definedNames>") + names
        + QStringLiteral("</definedNames></workbook>");
}

// The index is the sheet's position counted from 0, not its sheetId: the second sheet below has
// sheetId 2, but its print area is printArea(1).
QString printArea(int sheet)
{
    return QStringLiteral("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"%1\">S!$A$1:$B$2</definedName>")
        .arg(sheet);
}

} // namespace

class SheetRewritersTest : public QObject
{
    Q_OBJECT
private slots:
    void hiddenSheetPrintAreas_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString visible = QStringLiteral("<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>");
        const QString hidden = QStringLiteral("<sheet name=\"B\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>");
        const QString veryHidden = QStringLiteral("<sheet name=\"C\" state=\"veryHidden\"/>");
        const QString capital = QStringLiteral("<sheet name=\"B\" state=\"Hidden\"/>");
        // Index 1 points at the hidden sheet in the row that uses this, so only the name "Sums"
        // keeps the entry from being dropped.
        const QString sums = QStringLiteral("<definedName name=\"Sums\" localSheetId=\"1\">B!$A$1</definedName>");

        QTest::newRow("hidden sheet loses its print area, visible keeps it")
            << workbook(visible + hidden, printArea(0) + printArea(1)) << workbook(visible + hidden, printArea(0));
        // Only the definedName element goes; the emptied definedNames element around it stays.
        QTest::newRow("very hidden counts")
            << workbook(visible + veryHidden, printArea(1)) << workbook(visible + veryHidden, {});
        // The state is compared with case, so this sheet counts as visible and its print area is
        // kept.
        QTest::newRow("capital H is not hidden") << workbook(visible + capital, printArea(1)) << none;
        QTest::newRow("no hidden sheet") << workbook(visible, printArea(0)) << none;
        QTest::newRow("other names stay") << workbook(visible + hidden, sums) << none;
        // Both elements carry a namespace prefix, and the dropped one has a line break in its
        // text, so a match must accept prefixes and run across lines.
        QTest::newRow("prefixed elements") << QStringLiteral("<x:sheet state=\"hidden\"/><x:definedName "
                                                             "name=\"_xlnm.Print_Area\" localSheetId=\"0\">a\nb"
                                                             "</x:definedName>")
                                           << QStringLiteral("<x:sheet state=\"hidden\"/>");
        // Without localSheetId the name belongs to no particular sheet, so it stays even though
        // the workbook's one sheet is hidden.
        QTest::newRow("print area without sheet index stays")
            << workbook(hidden, QStringLiteral("<definedName name=\"_xlnm.Print_Area\">x</definedName>")) << none;
    }

    void hiddenSheetPrintAreas()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(orNone(dropHiddenSheetPrintAreas(input)), expected);
    }

    void sharedStringTrailingSpaces_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single run") << QStringLiteral("<sst><si><t>Total  </t></si></sst>")
                                    << QStringLiteral("<sst><si><t>Total</t></si></sst>");
        // The space after "a" lies inside the cell's text, because the run "b" follows it. The
        // space before the stray closing tag is outside any item and must not count as a change
        // either.
        QTest::newRow("only the last run counts")
            << QStringLiteral("<si><r><t>a </t></r><r><t>b</t></r></si> </x>") << none;
        // The rPh element holds a reading aid, not cell text. The trim therefore applies to "Tên "
        // before it, while "ten " keeps its space.
        QTest::newRow("phonetic run is skipped")
            << QStringLiteral("<si><t>Tên </t><rPh sb=\"0\"><t>ten </t></rPh></si>")
            << QStringLiteral("<si><t>Tên</t><rPh sb=\"0\"><t>ten </t></rPh></si>");
        // The element and its xml:space attribute survive with no text between the tags.
        QTest::newRow("spaces only become empty") << QStringLiteral("<si><t xml:space=\"preserve\">   </t></si>")
                                                  << QStringLiteral("<si><t xml:space=\"preserve\"></t></si>");
        // Only the ordinary space is trimmed. Both items end in other white space, so the result
        // is no change at all.
        QTest::newRow("tabs and no-break spaces stay")
            << QStringLiteral("<si><t>a\t</t></si><si><t>b\u00a0</t></si> </") << none;
        // Each item is trimmed on its own: "a " and "c  " lose their spaces, and "b" between them
        // passes through untouched.
        QTest::newRow("several items") << QStringLiteral("<si><t>a </t></si><si><t>b</t></si><si><t>c  </t></si>")
                                       << QStringLiteral("<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>");
        QTest::newRow("no space before a closing tag") << QStringLiteral("<si><t>a</t></si>") << none;
    }

    void sharedStringTrailingSpaces()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(orNone(trimSharedStringTrailingSpaces(input)), expected);
    }

    void dashPlaceholders_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // In a number format "?" reserves the width of a digit. Those directly after the dash go,
        // whether it is quoted, as here, or escaped with a backslash, as in the next row.
        QTest::newRow("quoted dash") << QStringLiteral("formatCode=\"#,##0;&quot;-&quot;??\"")
                                     << QStringLiteral("formatCode=\"#,##0;&quot;-&quot;\"");
        QTest::newRow("escaped dash") << QStringLiteral("formatCode=\"0;\\-???\"")
                                      << QStringLiteral("formatCode=\"0;\\-\"");
        // These belong to a fraction format and follow no dash, so they keep their meaning.
        QTest::newRow("other question marks stay") << QStringLiteral("formatCode=\"# ?/?\"") << none;
        QTest::newRow("no question mark") << QStringLiteral("formatCode=\"0\"") << none;
    }

    void dashPlaceholders()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(orNone(dropDashPlaceholders(input)), expected);
    }
};

QTEST_GUILESS_MAIN(SheetRewritersTest)
#include "tst_SheetRewriters.moc"
