#pragma once

#include "FileItem.h"
#include "SearchScope.h"

#include <QString>
#include <optional>

class QObject;

namespace qb {

// What following the file manager reads and changes of the panel.
class FileManagerFollowingHost
{
public:
    virtual ~FileManagerFollowingHost() = default;

    virtual bool isVisible() const = 0;
    virtual SearchScope scope() const = 0;
    virtual const FileItems &results() const = 0;
    virtual int selectedIndex() const = 0;
    virtual std::optional<FileItem> selectedItem() const = 0;
    virtual std::optional<QString> currentFolder() const = 0;
    // The panel has the keyboard, or the user is typing in it.
    virtual bool panelHasKeyboard() const = 0;

    virtual void loadFolder(const QString &folder, bool moveFinder, bool resetQuery) = 0;
    // Selects the row the file manager selected: its detail is read, nothing is shown back.
    virtual void takeSelection(int index) = 0;
    // Brings the panel to the front with the keyboard after the file manager took it.
    virtual void bringBack() = 0;
    // What the poll, the reveal and their answers live no longer than.
    virtual QObject *context() = 0;
};

} // namespace qb
