#pragma once

#include "DropIngestion.h"
#include "ShelfWindow.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace qb {

// What the shelf asks of the rest of the program and the desktop. The program fills these at
// start; an action whose service is missing is left out of the menus.
struct ShelfServices {
    // Opens a file with its default program.
    std::function<void(const QUrl &url)> open;
    // Shows the files selected in the file manager.
    std::function<void(const QList<QUrl> &urls)> reveal;
    // The preview window of one file or folder.
    std::function<void(const QString &path)> preview;
    // Opens the PDF merge window with these documents added.
    std::function<void(const QStringList &paths)> mergePDFs;
    // Asks for a folder (prompt for the confirming button, then the message); calls back with the
    // chosen folder, or nothing when cancelled.
    std::function<void(const QString &prompt, const QString &message,
                       std::function<void(std::optional<QString>)> chosen)>
        chooseFolder;
    PromiseSource promises;
    ShelfWindowFactory windows;
};

// Opening, revealing and asking through the desktop; no preview, merge, folder chooser,
// promises or windows.
ShelfServices desktopShelfServices();

} // namespace qb
