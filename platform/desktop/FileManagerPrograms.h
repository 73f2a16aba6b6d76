#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qb {

// A file manager the desktop may run, known by its window class.
struct FileManagerProgram {
    QString windowClass; // the class of its windows ("Thunar")
    QString name; // as the user knows it
    // Whether its windows can be read and driven; the others are recognised only to say so.
    bool readable = false;
};

// Every file manager the program knows, the readable ones first.
const QList<FileManagerProgram> &knownFileManagers();
// The file manager whose windows carry `windowClass` (compared without case); none for other
// programs.
std::optional<FileManagerProgram> fileManagerOfClass(const QString &windowClass);
// Whether windows of `windowClass` belong to a file manager the program reads and drives.
bool isReadableFileManager(const QString &windowClass);
// The names of the readable file managers, for the texts that list them ("Thunar, Nemo, Caja").
QString readableFileManagerNames();
// Which file managers and views are read and which are not, as the settings panes say it.
QString fileManagerSupportTitle();
QString fileManagerSupportText();

} // namespace qb
