#pragma once

#include <QString>
#include <optional>

namespace qb {

// Text edits of a workbook's parts that keep the office suite's PDF export from printing what
// the user never sees. Each gives the edited text, or nothing when nothing changed.

// Removes the "_xlnm.Print_Area" defined names whose sheet index points at a hidden or very
// hidden sheet (xl/workbook.xml). The sheets themselves stay as they are.
std::optional<QString> dropHiddenSheetPrintAreas(const QString &workbook);

// Strips trailing spaces (U+0020 only) from the last visible text run of each shared string
// (xl/sharedStrings.xml); phonetic runs are not looked at.
std::optional<QString> trimSharedStringTrailingSpaces(const QString &sharedStrings);

// Removes the question marks that follow a quoted or escaped dash in number formats
// (xl/styles.xml): `&quot;-&quot;??` becomes `&quot;-&quot;`, `\-???` becomes `\-`.
std::optional<QString> dropDashPlaceholders(const QString &styles);

} // namespace qb
