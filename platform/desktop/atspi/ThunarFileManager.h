#pragma once

#include "AtspiElements.h"
#include "FileManagerBridge.h"
#include "WindowList.h"

namespace qb {

// Thunar's front window through its interface tree (the front one is the first of Thunar's
// windows in the window list's stacking order, the one the user had in front last): the folder is the text of its location
// entry, the items are the rows of its list view's table. Thunar's icon and compact views
// expose no items, so there the selection cannot be read or set; the location bar in its
// "buttons" style exposes no path, so there the folder cannot be read.
class ThunarFileManager final : public FileManagerBridge
{
public:
    // With no window list given, the desktop's own at each call.
    explicit ThunarFileManager(AtspiElements &elements, WindowList *windows = nullptr);

    QString unavailableReason() const override;
    std::optional<QString> currentFolder() override;
    QStringList selection() override;
    bool selectItem(const QString &name) override;
    bool goToFolder(const QString &folder) override;
    // Each frame of Thunar: its title, frame, the location entry's folder and its tab bar's tabs
    // (a tab's folder is the tooltip Thunar gives its label, the full path).
    DesktopResult<QList<FileManagerWindow>> windows() override;

private:
    AXElementRef frontWindow() const;
    AXElementRef locationEntry(const AXElementRef &window) const;
    AXElementRef itemTable(const AXElementRef &window) const;

    AtspiElements &m_elements;
    WindowList *m_windows;
};

} // namespace qb
