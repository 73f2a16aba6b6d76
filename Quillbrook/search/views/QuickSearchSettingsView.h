#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qb {

class QuickSearchSettingsModel;
class SettingsRow;
class SpinnerView;
class ToggleRow;

// The quick-search settings pane: how the panel opens and where it starts, its remembered
// frame, following the file manager, the global index (figures, run, folders, re-sync
// interval, result limit) and the panel's keyboard shortcuts.
class QuickSearchSettingsView final : public QWidget
{
    Q_OBJECT
public:
    // Asks the user for folders to index; empty when cancelled.
    using FolderChooser = std::function<QStringList(QWidget *parent)>;
    static void setFolderChooser(FolderChooser chooser); // tests; an empty one restores the dialog

    explicit QuickSearchSettingsView(QuickSearchSettingsModel *model, QWidget *parent = nullptr);

    QuickSearchSettingsModel *model() const { return m_model; }
    void addFolders();

    ToggleRow *typeInFinderRow() const { return m_typeInFinder; }
    QPushButton *resetFrameButton() const { return m_resetFrame; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *rebuildButton() const { return m_rebuild; }
    QPushButton *stopButton() const { return m_stop; }
    QComboBox *rescanPicker() const { return m_rescan; }
    QComboBox *maxResultsPicker() const { return m_maxResults; }
    QStringList statValues() const;
    QString frameSubtitle() const;
    QString progressText() const;
    QString emptyFoldersText() const;
    QString watchNotice() const;
    QList<QWidget *> folderRows() const { return m_folderRows; }

private:
    QWidget *makeOpenCard();
    QWidget *makeWindowCard();
    QWidget *makeFollowCard();
    QWidget *makeIndexCard();
    QWidget *makeShortcutCard();
    QWidget *makeFolderRow(const QString &path, const QString &name, const QString &shown, bool exists);
    void refresh();
    void refreshFolders();

    QuickSearchSettingsModel *m_model;
    ToggleRow *m_typeInFinder = nullptr;
    SettingsRow *m_frameRow = nullptr;
    QPushButton *m_resetFrame = nullptr;
    QList<QLabel *> m_statValues;
    QWidget *m_running = nullptr;
    SpinnerView *m_spinner = nullptr;
    QLabel *m_runningText = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_lastProgress = nullptr;
    QLabel *m_watchNotice = nullptr;
    QVBoxLayout *m_folderList = nullptr;
    QList<QWidget *> m_folderRows;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_sync = nullptr;
    QPushButton *m_rebuild = nullptr;
    QComboBox *m_rescan = nullptr;
    QComboBox *m_maxResults = nullptr;
};

} // namespace qb
