#pragma once

#include "FileItem.h"
#include "FolderBrowsingHost.h"
#include "MainThreadInbox.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace qb {

class AppSettings;

// The folder scope of the panel: lists the shown folder on the load queue, filters its rows by
// the query and keeps the keys typed before the rows arrived. A listing whose token was
// overtaken (a newer load, or the panel hidden) is dropped.
class FolderBrowsing final
{
    Q_DISABLE_COPY_MOVE(FolderBrowsing)
public:
    FolderBrowsing(FolderBrowsingHost &host, const AppSettings &settings);

    void load(const QString &folder, bool moveFinder, bool resetQuery);
    // Drops the listing and what waits for it (the panel hides).
    void stop();
    // A listing of the shown folder has not ended yet.
    bool isListing() const { return m_listing; }
    void applyFilter(bool keepSelection);
    // A key that acts on the rows (a move, up, enter, open, reveal) typed before the folder's
    // rows arrived is kept until they do, behind any kept before it; false when it can act now.
    bool deferUntilRows(std::function<void()> action);
    void goToParent();
    void enterSelected();

private:
    void applyBatch(int token, const FileItems &items);
    void applyListing(int token, const FileItems &items, bool truncated, int readError);
    void runDeferred();
    // The row to select in `rows`: the folder just left once listed, else `previous`.
    int selectionIn(const FileItems &rows, const std::optional<QString> &previous);

    FolderBrowsingHost &m_host;
    const AppSettings &m_settings;
    FileItems m_allFiles;
    bool m_listing = false; // a listing of the shown folder has not ended yet
    bool m_awaitingRows = false; // nor given its first rows
    QList<std::function<void()>> m_deferred;
    std::optional<QString> m_pendingSelectPath; // the folder just left, selected once listed
    std::atomic<int> m_token{0}; // read by the listing's cancellation test
    MainThreadInbox m_inbox;
};

} // namespace qb
