#pragma once

#include "FileManagerBridge.h"
#include "FileManagerPrograms.h"

#include <QList>
#include <QSet>

namespace qb {

class WindowList;

// The desktop's file managers behind one bridge, each through a back end of its own: a call
// about the front window goes to the back end of the file manager whose window the user had in
// front last (the first file-manager window in the window list's stacking order), so a session
// running two file managers follows whichever was used last. The windows of every back end whose
// program shows a window in the window list are listed together; the others are not asked.
// Telling which one is in front reads the window list alone, so following the user never
// opens a file manager's window.
class FileManagerRouter final : public FileManagerBridge
{
public:
    // Each back end serves the windows of its class; none is owned.
    struct BackEnd {
        QString windowClass;
        FileManagerBridge *bridge = nullptr;
    };
    // With no window list given, the desktop's own at each call.
    explicit FileManagerRouter(QList<BackEnd> backEnds, WindowList *windows = nullptr);

    // The file manager of the front one of the file managers' windows, readable or not; none
    // when no file manager shows a window.
    std::optional<FileManagerProgram> frontProgram() const;

    QString unavailableReason() const override;
    QString unsupportedReason() const override;
    std::optional<QString> currentFolder() override;
    QStringList selection() override;
    bool selectItem(const QString &name) override;
    bool selectItems(const QStringList &names) override;
    bool selectsItems() const override;
    bool goToFolder(const QString &folder) override;
    DesktopResult<QList<FileManagerWindow>> windows() override;
    DesktopResult<QList<FileManagerWindow>> windowsOf(const QString &windowClass) override;

private:
    // The back end of the front file manager; none when that one has no back end.
    FileManagerBridge *front() const;
    WindowList &windowList() const;
    // The window classes in the window list (in lower case); none when no list can be read.
    std::optional<QSet<QString>> shownClasses() const;

    WindowList *m_windows;
    QList<BackEnd> m_backEnds;
};

// Why the program cannot follow `program`, and what works instead, as the user reads it.
QString unreadableFileManagerReason(const FileManagerProgram &program);

} // namespace qb
