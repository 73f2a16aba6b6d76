#pragma once

#include "AppLanguage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <optional>

namespace qb {

class AppSettings;
class DefaultsStore;
class IndexManager;
class IndexSettings;
class IndexedFolderListModel;

// What the quick-search settings pane shows and does, apart from its widgets: the indexed
// folders, the index's figures and run state, the panel's remembered frame and the choices of
// the two pickers. GUI thread only.
class QuickSearchSettingsModel final : public QObject
{
    Q_OBJECT
public:
    struct RescanOption {
        int hours;
        QString title;
    };

    QuickSearchSettingsModel(AppSettings &settings, IndexManager &index, IndexSettings &roots, DefaultsStore &store,
                             QObject *parent = nullptr);

    AppSettings &settings() const { return m_settings; }
    IndexManager &index() const { return m_index; }
    IndexedFolderListModel *folders() const { return m_folders; }

    static QList<RescanOption> rescanOptions(); // titles translated when called
    static QList<int> maxResultOptions();

    // Offers every chosen folder in order, also after a refused one; the index takes the new
    // list once when at least one was added. True when the list changed.
    bool addFolders(const QStringList &chosen);
    void removeFolder(const QString &path);
    void sync();
    void rebuild();
    void stop();
    bool canSync() const; // also rebuild: some folder listed and no run going

    QString fileCountText() const;
    QString rootCountText() const;
    QString dbSizeText() const { return m_dbSize; } // computed when made and when a run starts or ends
    QString lastScanText() const;
    // "—" without a finished scan; otherwise the time since it in the short units of `language`.
    static QString lastScanText(const QDateTime &last, const QDateTime &now, AppLanguage language);
    // Why some folders get no live updates (the system's watch limit ran out); empty otherwise.
    QString watchLimitNotice() const;

    // The panel's remembered size, or none when none is kept or it is below the panel's minimum.
    std::optional<QSizeF> savedFrameSize() const;
    QString frameSubtitle() const;
    bool canResetFrame() const { return m_frameResetDone || savedFrameSize().has_value(); }
    void resetPanelFrame();

signals:
    void changed();

private:
    QString computeDbSize() const;

    AppSettings &m_settings;
    IndexManager &m_index;
    IndexSettings &m_roots;
    DefaultsStore &m_store;
    IndexedFolderListModel *m_folders;
    QString m_dbSize;
    bool m_frameResetDone = false;
};

} // namespace qb
