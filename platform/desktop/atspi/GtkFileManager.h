#pragma once

#include "AtspiElements.h"
#include "FileManagerBridge.h"
#include "WindowList.h"

namespace qb {

// A GTK 3 file manager's front window through its interface tree: the front one is the first of
// the program's windows in the window list's stacking order (the one the user had in front
// last); the folder is the text of its location entry, or what its path bar names; the items are the rows of its list
// view's table or the children of a view that offers selection. How each program lays these
// out is said by the back end of each (ThunarFileManager, ContentViewFileManager).
class GtkFileManager : public FileManagerBridge
{
public:
    struct Program {
        QString application; // the name of its application in the tree ("thunar")
        QString windowClass; // the class of its windows ("Thunar")
        QString name; // as the user knows it
    };

    QString unavailableReason() const override;
    std::optional<QString> currentFolder() override;
    QStringList selection() override;
    bool selectItem(const QString &name) override;
    bool selectItems(const QStringList &names) override;
    bool goToFolder(const QString &folder) override;
    // Each frame of the program: its title, frame, the location entry's folder and its tabs.
    DesktopResult<QList<FileManagerWindow>> windows() override;

    const Program &program() const { return m_program; }

protected:
    // With no window list given, the desktop's own at each call.
    GtkFileManager(Program program, AtspiElements &elements, WindowList *windows);

    // The entry holding the path of the folder `window` shows; none while it shows buttons.
    virtual AXElementRef locationEntry(const AXElementRef &window) const = 0;
    // The folder `window` shows as its path bar of buttons names it; "" where the bar does not
    // name one path for certain.
    virtual QString pathBarFolder(const AXElementRef &window) const
    {
        Q_UNUSED(window);
        return {};
    }
    // Whether `window`'s location entry shows a place that is no folder on this computer (the
    // Trash, a network place), which is why its folder is not read.
    virtual bool showsOtherPlace(const AXElementRef &window) const
    {
        Q_UNUSED(window);
        return false;
    }
    // Why the folder of a window found is not read, said to the user.
    virtual QString unreadFolderReason() const;
    // An entry to type a folder into, for a move: the location entry, or one the program shows
    // or keeps hidden while it shows buttons; none when there is no such entry.
    virtual AXElementRef entryToType(const AXElementRef &window) const { return locationEntry(window); }
    // The element listing the shown folder's items: a table of rows, or a view whose children
    // are the items and which offers selection.
    virtual AXElementRef itemView(const AXElementRef &window) const = 0;
    virtual QList<FileManagerTab> tabsOf(const AXElementRef &window) const = 0;

private:
    AXElementRef frontWindow() const;
    // The folder `window` shows: its location entry's path, else its path bar's; "" for none.
    QString folderOf(const AXElementRef &window) const;

    Program m_program;
    AtspiElements &m_elements;
    WindowList *m_windows;
};

// What the back ends share in reading a GTK tree.
namespace gtktree {
// No window lists more tabs than this.
constexpr int kMaxTabs = 100;
bool hasRole(const AXElementRef &element, const QString &roleName);
bool isShowing(const AXElementRef &element);
QRect frameOf(const AXElementRef &element);
// Only an absolute path names a folder; anything else the tree says is not one.
QString absoluteOrEmpty(const std::optional<QString> &text);
// Whether a location entry's text is the address of a place elsewhere ("trash:///", "smb://…").
bool isOtherPlace(const std::optional<QString> &text);
} // namespace gtktree

} // namespace qb
