#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace qb::test {

// One entry of a ZIP file a test writes: a file, a folder (name ends in "/") or a symbolic link.
struct ZipEntry {
    QString name;
    QByteArray data; // file contents, or the link's target
    bool link = false;
};

// Writes a ZIP file with exactly these entries, names as given (also hostile ones).
bool writeZip(const QString &path, const QList<ZipEntry> &entries);

// The entry names of a ZIP file, and for links "name -> target".
QStringList zipListing(const QString &path);

} // namespace qb::test
