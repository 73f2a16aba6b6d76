#pragma once

#include <QMimeType>
#include <QString>

namespace qb {

// How shared-mime-info describes a file type in the interface language ("Tài liệu PDF", "PDF
// document"); the type's name when it has no description. Qt only gives the description in the
// process's default locale, which need not be the interface language. Reads the type's
// description file once per type. Safe from any thread.
QString fileTypeName(const QMimeType &type);

} // namespace qb
