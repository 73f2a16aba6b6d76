/*
 * Holds the state the panel displays and serves as the host through which folder browsing and
 * global search read and change it. A showing goes from show to startAtLocation, which may ask for
 * the start folder on the load queue, and then through finishShow to the first listing. Hiding
 * stops the parts before it empties the state, and the panel object itself is destroyed only after
 * a delay. The m_tap flags repeat some of this state and have to be changed along with it.
 */
#include "SearchController.h"

#include "AppPaths.h"
#include "AppSettings.h"
#include "DesktopOpen.h"
#include "FinderContext.h"
#include "IndexPaths.h"
#include "Loc.h"
#include "Localized.h"
#include "MainThread.h"
#include "MemoryRelief.h"
#include "Runtime.h"
#include "SerialQueue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qb {
namespace {

// A path as the clipboard offers it: readable text, and the exact bytes of a name that is not
// UTF-8 as a percent-encoded URI, in the list form and in the form file managers paste from.
QMimeData *pathMimeData(const QString &path)
{
    // The caller owns the returned object until it hands it to the clipboard.
    auto *data = new QMimeData;
    data->setText(readableName(path));
    const QByteArray uri = fileUrl(path).toEncoded();
    // The list form ends each URI with CRLF, while the second form puts the operation, copy, on a
    // line before the URI.
    data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
    return data;
}

} // namespace

// The browsing and global parts receive this object as their host while it is still being built,
// so their constructors may only store the reference and not call it.
SearchController::SearchController(AppSettings &settings, IndexManager &index, FinderContext &finder, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_index(index)
    , m_finder(finder)
    , m_browsing(*this, settings)
    , m_global(*this, settings, index)
    , m_following(*this, settings, finder)
    , m_detail([this] { emit selectedDetailChanged(); })
    , m_loadQueue(std::make_unique<SerialQueue>(loadQueueLabel))
{
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &SearchController::handleLanguageChange);
}

SearchController::~SearchController() = default;

void SearchController::setQueryText(const QString &text)
{
    // The mirror flag is written together with the query, so clearing the query from hide, a new
    // showing or a folder change reaches both.
    m_tapQueryIsEmpty = text.isEmpty();
    update(m_query, text, &SearchController::queryChanged);
}

void SearchController::setResults(const FileItems &rows)
{
    m_results = rows;
    emit resultsChanged();
}

void SearchController::setSelectedIndex(int index)
{
    update(m_selectedIndex, index, &SearchController::selectedIndexChanged);
}

void SearchController::setLoading(bool loading)
{
    update(m_isLoading, loading, &SearchController::isLoadingChanged);
}

void SearchController::setCurrentFolder(const std::optional<QString> &folder)
{
    update(m_currentFolder, folder, &SearchController::currentFolderChanged);
}

void SearchController::setScopeValue(SearchScope scope)
{
    update(m_scope, scope, &SearchController::scopeChanged);
}

void SearchController::requestFocus()
{
    // A counter rather than a flag, so a repeated request is still a change.
    ++m_focusRequest;
    emit focusRequestChanged();
}

// Empties the list, the selection and the listing figures.
void SearchController::clearRows()
{
    setResults({});
    // Index 0 is used for an empty list too; selectedItem checks the range and then returns
    // nothing.
    setSelectedIndex(0);
    clearDetail();
    update(m_truncated, false, &SearchController::truncatedChanged);
    update(m_totalInFolder, 0, &SearchController::totalInFolderChanged);
    update(m_folderReadError, 0, &SearchController::folderReadErrorChanged);
}

// ---- what the parts change

void SearchController::beginListing(const QString &folder, bool resetQuery)
{
    setCurrentFolder(folder);
    setScopeValue(SearchScope::currentFolder);
    // No refresh is needed after clearing the query, because the rows are filtered by it when they
    // arrive.
    if (resetQuery)
        setQueryText(QString());
    clearRows();
    setLoading(true);
}

void SearchController::setTotalInFolder(int total)
{
    update(m_totalInFolder, total, &SearchController::totalInFolderChanged);
}

void SearchController::finishListing(bool truncated, int readError)
{
    update(m_truncated, truncated, &SearchController::truncatedChanged);
    update(m_folderReadError, readError, &SearchController::folderReadErrorChanged);
    setLoading(false);
}

void SearchController::showRows(const FileItems &rows, int selectedIndex)
{
    // Rows go before the index, so whoever hears of the new index finds the rows it belongs to. In
    // between, the old index may lie past the end of a shorter list, which selectedItem answers
    // with nothing.
    setResults(rows);
    setSelectedIndex(selectedIndex);
}

void SearchController::panelMoves(const std::optional<QString> &shownFolder, const QString &target)
{
    m_following.panelMoves(shownFolder, target);
}

// Unlike select, this does not report the choice to m_following or ask it to sync; it only moves
// the index and reads the detail.
void SearchController::takeSelection(int index)
{
    setSelectedIndex(index);
    m_detail.read(selectedItem());
}

bool SearchController::panelHasKeyboard() const
{
    return (m_panel && m_panel->isKey()) || m_tapIsEditing;
}

void SearchController::bringBack()
{
    if (m_panel) {
        m_panel->orderFront();
        m_panel->makeKey();
    }
    requestFocus();
}

std::optional<FileItem> SearchController::selectedItem() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_results.size())
        return std::nullopt;
    return m_results[m_selectedIndex];
}

std::optional<QString> SearchController::selectedPath() const
{
    const auto item = selectedItem();
    return item ? std::optional(item->id) : std::nullopt;
}

// False at the root, and also when no folder is set, as after a start in the global scope.
bool SearchController::canGoUp() const
{
    return m_currentFolder && *m_currentFolder != QLatin1String("/");
}

// ---- the panel's life

void SearchController::show(bool openedFromFinder)
{
    // Already shown, a request from typing changes nothing, while one from elsewhere gives the
    // panel the keyboard.
    if (m_isVisible) {
        if (!openedFromFinder)
            takeKeyboard();
        return;
    }
    // A panel still waiting for its teardown is kept and used again.
    m_teardownTask.cancel();
    // Raised for each new showing, so finishShow can refuse a start folder that was read for an
    // earlier one.
    ++m_showToken;
    // The old query and rows are cleared before the panel comes to the front, so they do not
    // appear in the new showing.
    resetForShowing(openedFromFinder);
    ensurePanel();
    if (m_panel)
        m_panel->orderFront();
    emit isVisibleChanged();
    // When typing opened the panel, the keyboard is left where it was and further text arrives
    // through typeText.
    if (!openedFromFinder)
        takeKeyboard();
    startAtLocation(openedFromFinder);
}

void SearchController::takeKeyboard()
{
    if (m_panel)
        m_panel->makeKey();
    requestFocus();
}

// A new showing starts empty and forgets what the file manager and the panel did before.
void SearchController::resetForShowing(bool openedFromFinder)
{
    m_isVisible = true;
    m_tapIsVisible = true;
    m_tapOpenedFromFinder = openedFromFinder;
    update(m_openedFromFinder, openedFromFinder, &SearchController::openedFromFinderChanged);
    setQueryText(QString());
    clearRows();
    if (m_notice) {
        m_notice.reset();
        emit noticeChanged();
    }
    m_following.reset();
}

// Opens the global search at once, or reads the start folder on the load queue and lists it.
void SearchController::startAtLocation(bool openedFromFinder)
{
    const QSStartLocation start = m_settings.qsStartLocation();
    if (start == QSStartLocation::global && !openedFromFinder) {
        // Set directly rather than through setScope, which would also start a refresh; the query
        // has just been cleared, so there is nothing to search.
        setScopeValue(SearchScope::global);
        setCurrentFolder(std::nullopt);
        setLoading(false);
        m_following.startPolling();
        return;
    }
    setScopeValue(SearchScope::currentFolder);
    setCurrentFolder(std::nullopt);
    setLoading(true);
    // Typing in the file manager always starts in its folder.
    const bool fromFinder = openedFromFinder || start == QSStartLocation::finder;
    // The job works on copied values; members of this object are touched only in the function
    // posted to the inbox.
    FinderContext *finder = &m_finder;
    const int showing = m_showToken;
    m_loadQueue->async([finder, fromFinder, showing, inbox = m_inbox.sender(), this] {
        const std::optional<QString> folder = fromFinder ? finder->frontFolder() : std::nullopt;
        const QString unsupported = fromFinder && !folder ? finder->unsupportedReason() : QString();
        inbox.post([this, folder, fromFinder, showing, unsupported] {
            finishShow(showing, folder, fromFinder, unsupported);
        });
    });
}

void SearchController::finishShow(int showing, const std::optional<QString> &folder, bool fromFinder,
                                  const QString &unsupported)
{
    // The answer of an earlier showing must not reset a later one.
    if (!m_isVisible || showing != m_showToken)
        return;
    // The baseline is set before the load, and only when the file manager really gave a folder,
    // not for the fallback to home.
    if (folder)
        m_following.setBaseline(*folder);
    if (fromFinder && !folder && !unsupported.isEmpty())
        showNotice(unsupported);
    else if (fromFinder && !folder)
        showNotice(localized(QStringLiteral("Không đọc được thư mục của trình quản lý file – đang ở Thư mục chính")));
    // The query is kept because letters may have been typed while the folder was being read: "ab"
    // typed meanwhile filters the first listing. The file manager is not moved, since this is a
    // starting point and not a step taken in the panel.
    loadFolder(folder.value_or(AppPaths::home()), false, false);
    m_following.startPolling();
}

void SearchController::hide()
{
    if (!m_isVisible)
        return;
    // Cleared first, because posted results and delayed refreshes test it before they touch the
    // rows.
    m_isVisible = false;
    m_tapIsVisible = false;
    m_tapIsEditing = false;
    m_tapOpenedFromFinder = false;
    // The parts stop before the state is emptied. Raising their tokens keeps late results out,
    // even if the panel is shown again before they arrive.
    m_following.stop();
    m_global.cancel();
    m_browsing.stop();
    setQueryText(QString());
    clearRows();
    setCurrentFolder(std::nullopt);
    setScopeValue(SearchScope::currentFolder);
    setLoading(false);
    if (m_panel)
        m_panel->orderOut();
    emit isVisibleChanged();
    scheduleTeardown();
}

void SearchController::ensurePanel()
{
    // Without a factory there is no panel, so callers test m_panel before using it.
    if (!m_panel && m_panelFactory)
        m_panel = m_panelFactory();
}

void SearchController::scheduleTeardown()
{
    m_teardownTask.start(scheduler(), kTeardownDelay, this, [this] { teardownPanel(); });
}

void SearchController::teardownPanel()
{
    // A panel in use must survive a teardown that was scheduled while it was hidden.
    if (m_isVisible)
        return;
    // The panel's host empties the caches its rows shared as it goes.
    m_panel.reset();
    MemoryRelief::relieveNow();
}

// A hidden panel is built anew at the next show, so its texts come in the new language.
void SearchController::handleLanguageChange()
{
    if (!m_isVisible) {
        m_panel.reset();
        return;
    }
    // Shown: a panel made in the new language takes its place, on the same query and rows.
    const bool key = m_panel && m_panel->isKey();
    // Whether the old panel had the keyboard is read before this line, as the answer goes with the
    // panel; the new one takes the keyboard only in that case.
    m_panel.reset();
    ensurePanel();
    if (!m_panel)
        return;
    m_panel->orderFront();
    if (key) {
        m_panel->makeKey();
        requestFocus();
    }
}

void SearchController::showNotice(const QString &text)
{
    m_notice = text;
    emit noticeChanged();
    m_noticeTask.start(scheduler(), kNoticeDuration, this, [this] {
        m_notice.reset();
        emit noticeChanged();
    });
}

// ---- browsing, searching and selecting

void SearchController::refresh()
{
    if (m_scope == SearchScope::global)
        m_global.run();
    else
        m_browsing.applyFilter(false);
}

void SearchController::loadFolder(const QString &folder, bool moveFinder, bool resetQuery)
{
    m_browsing.load(folder, moveFinder, resetQuery);
}

void SearchController::setScope(SearchScope scope)
{
    if (scope == m_scope)
        return;
    setScopeValue(scope);
    if (scope == SearchScope::currentFolder) {
        // A global search still waiting must not leave its spinner behind.
        m_global.cancel();
        // A listing begun before the switch to global may still be running, so the loading state
        // follows it instead of simply being cleared.
        setLoading(m_browsing.isListing());
        // No folder is set after a start in the global scope. Home is then listed with the query
        // kept, and the arriving rows are filtered by it, so no refresh is needed here.
        if (!m_currentFolder) {
            loadFolder(AppPaths::home(), false, false);
            return;
        }
    }
    refresh();
}

void SearchController::toggleScope()
{
    setScope(m_scope == SearchScope::global ? SearchScope::currentFolder : SearchScope::global);
}

void SearchController::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    // The query changes at once but the rows follow in a posted call. That call reads the query
    // when it runs, so after two quick changes both refreshes use the latest text, and none
    // happens if the panel was hidden meanwhile.
    setQueryText(text);
    postToMain(this, [this] {
        if (m_isVisible)
            refresh();
    });
}

void SearchController::typeText(const QString &text)
{
    // Showing clears the query, so it must come before the text is appended: "a" typed with the
    // panel hidden gives the query "a".
    if (!m_isVisible)
        show(true);
    setQueryText(m_query + text);
    refresh();
}

void SearchController::deleteBackward()
{
    if (!m_isVisible)
        return;
    if (m_query.isEmpty()) {
        hide();
        return;
    }
    QString shorter = m_query;
    // A character stored as a surrogate pair is removed whole, since dropping one unit would leave
    // half of it. A letter with a separate combining mark loses only the mark.
    shorter.chop(shorter.size() >= 2 && shorter.back().isLowSurrogate() && shorter[shorter.size() - 2].isHighSurrogate()
                     ? 2
                     : 1);
    setQueryText(shorter);
    refresh();
}

void SearchController::clearQuery()
{
    setQueryText(QString());
    refresh();
    requestFocus();
}

void SearchController::setEditing(bool editing)
{
    postToMain(this, [this, editing] {
        m_tapIsEditing = editing;
        if (editing && m_panel)
            m_panel->makeKey();
    });
}

void SearchController::select(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    // The choice is reported as the panel's own before selectionMoved asks m_following to sync it.
    m_following.panelSelected();
    setSelectedIndex(index);
    selectionMoved();
}

void SearchController::moveSelection(int delta)
{
    // The step is stored, not a target row, so it is applied to whatever rows and selection exist
    // when it is replayed.
    if (m_browsing.deferUntilRows([this, delta] { moveSelection(delta); }))
        return;
    if (m_results.isEmpty())
        return;
    // With 5 rows and index 4, a step of +1 stays at 4. The empty list had to be excluded above,
    // as its upper bound would be -1.
    select(qBound(0, m_selectedIndex + delta, int(m_results.size()) - 1));
}

void SearchController::goToParent()
{
    m_browsing.goToParent();
}

void SearchController::enterSelected()
{
    m_browsing.enterSelected();
}

void SearchController::selectionMoved()
{
    // Rows and index must already be set when this is called, because the detail is read for the
    // item selected now.
    m_detail.read(selectedItem());
    m_following.syncSelection();
}

void SearchController::clearDetail()
{
    m_detail.clear();
}

void SearchController::applyFinderState(const std::optional<QString> &folder, const QStringList &selection, int epoch)
{
    m_following.apply(folder, selection, epoch);
}

// ---- result actions

void SearchController::openSelected()
{
    if (m_browsing.deferUntilRows([this] { openSelected(); }))
        return;
    const auto item = selectedItem();
    if (!item)
        return;
    // A plain folder is opened inside the panel, which stays visible; a package goes to the
    // desktop like a file.
    if (item->isDirectory && !item->isPackage) {
        loadFolder(item->id, true, true);
        return;
    }
    // A file that did not open keeps the panel, which says why.
    if (const QString failure = openWithDesktop(item->url); !failure.isEmpty()) {
        showNotice(failure);
        return;
    }
    hide();
}

void SearchController::revealSelected()
{
    if (m_browsing.deferUntilRows([this] { revealSelected(); }))
        return;
    // The item is a copy, so it stays valid when hide empties the rows.
    const auto item = selectedItem();
    if (!item)
        return;
    m_finder.showInFileManager(item->id);
    hide();
}

void SearchController::copySelectedPath()
{
    const auto item = selectedItem();
    if (!item)
        return;
    // The clipboard takes ownership of the data. The panel stays open, so the notice that follows
    // can be seen.
    QGuiApplication::clipboard()->setMimeData(pathMimeData(item->id));
    showNotice(localized(QStringLiteral("Đã sao chép đường dẫn")));
}

void SearchController::openCurrentFolder()
{
    if (!m_currentFolder)
        return;
    if (const QString failure = openWithDesktop(fileUrl(*m_currentFolder)); !failure.isEmpty())
        showNotice(failure);
}

void SearchController::waitForLoads(bool applyResults)
{
    m_loadQueue->drain();
    m_detail.drain();
    // Without applyResults the queued work has finished, but this function does not deliver what
    // it posted.
    if (!applyResults)
        return;
    // Two rounds: a load's result may start a search that is queued behind it.
    for (int round = 0; round < 2; ++round) {
        m_loadQueue->drain();
        m_detail.drain();
        QCoreApplication::sendPostedEvents();
        // Deferred deletes are asked for by type, because the general call before can leave them
        // queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace qb

#include "moc_SearchController.cpp"
