#pragma once

#include "LiveText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qb {

// The desktop services the merge model asks for: the open and save panels and revealing a
// saved file. The window supplies them; tests replace them with preset answers. Answers may
// come later (the panels do not block), always on the GUI thread.
class PDFMergePanels
{
public:
    virtual ~PDFMergePanels() = default;
    // PDFs and folders, several at once; `done` gets the chosen paths, empty when cancelled. The
    // texts follow a change of language while the panel is open.
    virtual void chooseFilesToAdd(const LiveText &message, const LiveText &buttonTitle,
                                  std::function<void(const QStringList &)> done)
        = 0;
    // A PDF destination; `startFolder` may be empty. `done` gets nothing when cancelled.
    virtual void chooseSaveDestination(const QString &proposedName, const QString &startFolder,
                                       std::function<void(const std::optional<QString> &)> done)
        = 0;
    // Shows the file selected in a file manager window.
    virtual void reveal(const QString &path) = 0;
};

} // namespace qb
