#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// `name` when nothing in `folder` has it (a link to nothing counts as taken), otherwise the
// first free of "base 2.ext", "base 3.ext", … The extension is the text after the last dot,
// unless that dot begins the name: "x.tar.gz" gives "x.tar 2.gz", ".env" gives ".env 2",
// "name." (an empty extension) gives "name 2", "README" gives "README 2".
QString freeName(const QString &folder, const QString &name);

// The same rule for a name given as bytes, free in the open folder `folder` (names that are not
// UTF-8 stay as they are).
QByteArray freeNameAt(int folder, const QByteArray &name);

// `text` put between the name's base and its extension, by the same rule: ("photo.jpg", "-70")
// gives "photo-70.jpg", ("Makefile", "-x") gives "Makefile-x".
QString insertBeforeExtension(const QString &name, const QString &text);

} // namespace qb
