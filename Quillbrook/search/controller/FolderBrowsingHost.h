#pragma once

#include "FileItem.h"
#include "SearchScope.h"

#include <QString>
#include <optional>

namespace qb {

class SerialQueue;

// What folder browsing reads and changes of the panel it lists into.
class FolderBrowsingHost
{
public:
    virtual ~FolderBrowsingHost() = default;

    virtual bool isVisible() const = 0;
    virtual SearchScope scope() const = 0;
    virtual QString query() const = 0;
    virtual const FileItems &results() const = 0;
    virtual std::optional<FileItem> selectedItem() const = 0;
    virtual std::optional<QString> currentFolder() const = 0;
    virtual bool isLoading() const = 0;

    // The panel shows `folder` in the folder scope, empty, waiting for its rows.
    virtual void beginListing(const QString &folder, bool resetQuery) = 0;
    virtual void setTotalInFolder(int total) = 0;
    virtual void finishListing(bool truncated, int readError) = 0;
    virtual void showRows(const FileItems &rows, int selectedIndex) = 0;
    virtual void selectionMoved() = 0;
    // The rows are made anew from the query in the current scope.
    virtual void refresh() = 0;
    // The panel leaves `shownFolder` for `target` by the user's hand.
    virtual void panelMoves(const std::optional<QString> &shownFolder, const QString &target) = 0;
    virtual SerialQueue &loadQueue() = 0;
};

} // namespace qb
