#pragma once

#include "DetailRead.h"
#include "FileItem.h"
#include "FileManagerFollowing.h"
#include "FolderBrowsing.h"
#include "GlobalSearch.h"
#include "Scheduler.h"
#include "SearchPanelHandle.h"
#include "SearchScope.h"

#include "MainThreadInbox.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppSettings;
class FinderContext;
class IndexManager;
class SerialQueue;

// The controller of the quick-search panel: it owns the panel, holds what the panel shows and
// acts on the selected row. Browsing a folder (FolderBrowsing), searching the index
// (GlobalSearch), following the file manager (FileManagerFollowing) and reading the selected
// row's facts (DetailRead) are its parts, each with its own token for answers that come late.
// Everything runs on the GUI thread but the listings, the front-folder read of `show` and the
// index searches, which run on the load queue, and the detail reads on their own queue; the
// answer of an earlier showing or an earlier selection is dropped. The key tap's thread reads
// only the four atomic mirror flags.
class SearchController final : public QObject,
                               private FolderBrowsingHost,
                               private GlobalSearchHost,
                               private FileManagerFollowingHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchController)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(qb::SearchScope scope READ scope NOTIFY scopeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY truncatedChanged)
    Q_PROPERTY(int totalInFolder READ totalInFolder NOTIFY totalInFolderChanged)
    Q_PROPERTY(int folderReadError READ folderReadError NOTIFY folderReadErrorChanged)
    Q_PROPERTY(QString selectedDetail READ selectedDetail NOTIFY selectedDetailChanged)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(bool openedFromFinder READ openedFromFinder NOTIFY openedFromFinderChanged)
public:
    static inline const QString loadQueueLabel = QStringLiteral("com.quillbrook.quicksearch.load");
    static constexpr Seconds kTeardownDelay = 20s;
    static constexpr Seconds kNoticeDuration = 2.5s;
    static constexpr Seconds kSearchDelay = GlobalSearch::kDelay;
    static constexpr Seconds kPollInterval = FileManagerFollowing::kPollInterval;
    static constexpr Seconds kPollTolerance = FileManagerFollowing::kPollTolerance;
    static constexpr Seconds kRevealDelay = FileManagerFollowing::kRevealDelay;
    static constexpr Seconds kRefocusDelay = FileManagerFollowing::kRefocusDelay;
    static constexpr Seconds kAfterMoveQuiet = FileManagerFollowing::kAfterMoveQuiet;
    static constexpr Seconds kAfterRevealQuiet = FileManagerFollowing::kAfterRevealQuiet;
    static constexpr Seconds kAfterPanelSelectQuiet = FileManagerFollowing::kAfterPanelSelectQuiet;

    using PanelFactory = std::function<std::unique_ptr<SearchPanelHandle>()>;

    SearchController(AppSettings &settings, IndexManager &index, FinderContext &finder, QObject *parent = nullptr);
    ~SearchController() override;

    // Until the panel's view installs one, the controller runs without a panel.
    void setPanelFactory(PanelFactory factory) { m_panelFactory = std::move(factory); }

    QString query() const override { return m_query; }
    const FileItems &results() const override { return m_results; }
    int selectedIndex() const override { return m_selectedIndex; }
    bool isVisible() const override { return m_isVisible; }
    SearchScope scope() const override { return m_scope; }
    std::optional<QString> currentFolder() const override { return m_currentFolder; }
    bool isLoading() const override { return m_isLoading; }
    bool truncated() const { return m_truncated; }
    int totalInFolder() const { return m_totalInFolder; }
    // Why the shown folder could not be read (an errno value); 0 when it was.
    int folderReadError() const { return m_folderReadError; }
    // Made in the interface language of the moment.
    QString selectedDetail() const { return m_detail.text(); }
    int focusRequest() const { return m_focusRequest; }
    bool openedFromFinder() const { return m_openedFromFinder; }
    std::optional<QString> notice() const { return m_notice; }
    SearchPanelHandle *panel() const { return m_panel.get(); }

    std::optional<FileItem> selectedItem() const override;
    std::optional<QString> selectedPath() const;
    bool canGoUp() const;

    // Read by the key tap's thread.
    bool tapIsVisible() const { return m_tapIsVisible.load(); }
    bool tapIsEditing() const { return m_tapIsEditing.load(); }
    bool tapQueryIsEmpty() const { return m_tapQueryIsEmpty.load(); }
    bool tapOpenedFromFinder() const { return m_tapOpenedFromFinder.load(); }

    // The panel's life.
    void show(bool openedFromFinder);
    void hide();
    void showNotice(const QString &text);

    // Folder browsing and filtering.
    void loadFolder(const QString &folder, bool moveFinder, bool resetQuery) override;
    void setScope(SearchScope scope);
    void toggleScope();
    void setQuery(const QString &text);
    void typeText(const QString &text);
    void deleteBackward();
    void clearQuery();
    void setEditing(bool editing);
    void select(int index);
    void moveSelection(int delta);
    void goToParent();
    void enterSelected();

    // Result actions.
    void openSelected();
    void revealSelected();
    void copySelectedPath();
    void openCurrentFolder();

    // Following the file manager: the answer of one read of its front window, with the panel
    // selection epoch at the start of the read.
    void applyFinderState(const std::optional<QString> &folder, const QStringList &selection, int epoch);
    bool isPolling() const { return m_following.isPolling(); }
    std::optional<QString> lastFinderFolderPath() const { return m_following.lastFolder(); }

    // Waits until the work queued on the load queue has run and, unless told not to, its results
    // were applied (tests).
    void waitForLoads(bool applyResults = true);

signals:
    void queryChanged();
    void resultsChanged();
    void selectedIndexChanged();
    void isVisibleChanged();
    void scopeChanged();
    void currentFolderChanged();
    void isLoadingChanged();
    void truncatedChanged();
    void totalInFolderChanged();
    void folderReadErrorChanged();
    void selectedDetailChanged();
    void focusRequestChanged();
    void openedFromFinderChanged();
    void noticeChanged();

private:
    template<typename T> void update(T &field, const T &value, void (SearchController::*signal)());
    void setQueryText(const QString &text);
    void setResults(const FileItems &rows);
    void setSelectedIndex(int index);
    void setCurrentFolder(const std::optional<QString> &folder);
    void setScopeValue(SearchScope scope);
    void requestFocus();
    void clearRows();

    // What the parts change of the panel.
    void beginListing(const QString &folder, bool resetQuery) override;
    void setTotalInFolder(int total) override;
    void finishListing(bool truncated, int readError) override;
    void showRows(const FileItems &rows, int selectedIndex) override;
    void setLoading(bool loading) override;
    void panelMoves(const std::optional<QString> &shownFolder, const QString &target) override;
    void takeSelection(int index) override;
    bool panelHasKeyboard() const override;
    void bringBack() override;
    SerialQueue &loadQueue() override { return *m_loadQueue; }
    QObject *context() override { return this; }

    void ensurePanel();
    void scheduleTeardown();
    void teardownPanel();
    void handleLanguageChange();
    void takeKeyboard();
    void resetForShowing(bool openedFromFinder);
    void startAtLocation(bool openedFromFinder);
    // `unsupported`: why the front file manager cannot be read, when no back end reads it.
    void finishShow(int showing, const std::optional<QString> &folder, bool fromFinder, const QString &unsupported);

    void refresh() override;
    // The selected row changed: its detail is read and the file manager follows.
    void selectionMoved() override;
    void clearDetail() override;

    AppSettings &m_settings;
    IndexManager &m_index;
    FinderContext &m_finder;
    PanelFactory m_panelFactory;

    QString m_query;
    FileItems m_results;
    int m_selectedIndex = 0;
    bool m_isVisible = false;
    SearchScope m_scope = SearchScope::currentFolder;
    std::optional<QString> m_currentFolder;
    bool m_isLoading = false;
    bool m_truncated = false;
    int m_totalInFolder = 0;
    int m_folderReadError = 0;
    int m_focusRequest = 0;
    bool m_openedFromFinder = false;
    std::optional<QString> m_notice;

    std::atomic<bool> m_tapIsVisible{false};
    std::atomic<bool> m_tapIsEditing{false};
    std::atomic<bool> m_tapQueryIsEmpty{true};
    std::atomic<bool> m_tapOpenedFromFinder{false};

    std::unique_ptr<SearchPanelHandle> m_panel;
    int m_showToken = 0; // one per showing of the panel
    ScheduledTask m_teardownTask;
    ScheduledTask m_noticeTask;

    FolderBrowsing m_browsing;
    GlobalSearch m_global;
    FileManagerFollowing m_following;
    DetailRead m_detail;
    MainThreadInbox m_inbox;
    // Last: its thread ends before the parts its work posts to go.
    std::unique_ptr<SerialQueue> m_loadQueue;
};

template<typename T> void SearchController::update(T &field, const T &value, void (SearchController::*signal)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
}

} // namespace qb
