#pragma once

#include "SoakUser.h"

namespace qb::soak {

// What a user does with Thunar around the program: windows and tabs opened and closed, folders
// moved between, a file pressed on. Each action is what a user does in a few seconds and tells
// whether it took effect (a window showed, a folder changed), so the run can say what it
// exercised.
class ThunarActions
{
public:
    ThunarActions(SoakUser &user, const QStringList &folders);

    // Thunar started on the first of the folders; its process id.
    qint64 start();
    QStringList thunarWindows() const;
    std::optional<QRect> activateThunar();
    std::optional<QRect> thunarList();
    bool pressOnThunarFile();

    bool openThunarWindow();
    bool closeThunarWindow();
    bool thunarTabs();
    bool moveBetweenFolders();

private:
    bool showFolder(const QString &folder);
    QString folderShown() const;
    QList<QRect> thunarFiles(const QStringList &kinds);

    SoakUser &m_user;
    QStringList m_folders;
    qint64 m_thunar = -1;
    QString m_thunarWindow; // the Thunar window last brought to the front
};

} // namespace qb::soak
