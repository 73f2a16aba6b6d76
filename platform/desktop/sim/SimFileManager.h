#pragma once

#include "FileManagerBridge.h"

#include <QHash>
#include <QMutex>

namespace qb {

// The simulated file manager's front window: the folders a test gives it with their items,
// the folder it shows and the items selected there.
class SimFileManager final : public FileManagerBridge
{
public:
    // A folder it can show, listing `items` (names) in this order.
    void addFolder(const QString &folder, const QStringList &items);
    // Shows `folder` (one of the added ones) with nothing selected; "" closes the window.
    void show(const QString &folder);
    void setUnavailableReason(const QString &reason);
    // As a router says it while a file manager without a back end is in front.
    void setUnsupportedReason(const QString &reason);
    // The next `attempts` selections find nothing listed yet, as in a folder the window has just
    // moved to.
    void listLater(int attempts);
    // The next move gives up before the window gets there, as on a busy machine: the window
    // shows the folder only after `reads` more reads of it.
    void arriveLater(int reads);
    // What windows() lists (the front window's folder is kept apart, in show()).
    void setWindows(const QList<FileManagerWindow> &windows);
    // As Nautilus, whose items are never selected.
    void setSelectsItems(bool selects);
    int windowListings() const;

    QString unavailableReason() const override;
    QString unsupportedReason() const override;
    std::optional<QString> currentFolder() override;
    QStringList selection() override;
    bool selectItem(const QString &name) override;
    bool selectItems(const QStringList &names) override;
    bool selectsItems() const override;
    bool goToFolder(const QString &folder) override;
    DesktopResult<QList<FileManagerWindow>> windows() override;

private:
    mutable QMutex m_lock;
    QHash<QString, QStringList> m_folders;
    QString m_folder;
    QStringList m_selected;
    QString m_reason;
    QString m_unsupported;
    QList<FileManagerWindow> m_windows;
    int m_listings = 0;
    int m_unlistedAttempts = 0;
    int m_arrivalReads = 0;
    QString m_arriving;
    bool m_selectsItems = true;
};

} // namespace qb
