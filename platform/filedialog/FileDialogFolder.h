#pragma once

#include <QString>

class QFileDialog;

namespace qb {

// Where the program's file dialogs open: the folder the user last worked in with any of them,
// else the home folder (never the program's working folder). Kept for the life of the process.
class FileDialogFolder final
{
public:
    // The last folder used while it still exists, else the home folder.
    static QString start();
    // Keeps the folder of `path` (a folder is kept itself) as the last one used.
    static void remember(const QString &path);
    // Opens `dialog` in `preferred` when that folder exists, else in start(), and remembers what
    // the user accepts in it.
    static void attach(QFileDialog *dialog, const QString &preferred = {});
};

} // namespace qb
