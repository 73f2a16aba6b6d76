#include "SearchController.h"

#include "AppPaths.h"
#include "AppSettings.h"
#include "DesktopOpen.h"
#include "ByteCountText.h"
#include "FinderContext.h"
#include "IndexManager.h"
#include "IndexPaths.h"
#include "Loc.h"
#include "Localized.h"
#include "MainThread.h"
#include "MemoryRelief.h"
#include "RowOrdering.h"
#include "Runtime.h"
#include "SearchKey.h"
#include "SelectionDetail.h"
#include "SerialQueue.h"

#include <QClipboard>
#include <QMimeData>
#include <QGuiApplication>
#include <QLocale>

namespace qb {
namespace {

using Key = AppSettings::Key;

double now()
{
    return clock().uptime();
}

// The folder holding `path`.
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Where an index hit lies, with the home folder written "~".
QString displayedParent(const QString &parent, const QString &home)
{
    if (parent == home)
        return QStringLiteral("~");
    if (home != QLatin1String("/") && parent.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + parent.mid(home.size());
    return parent;
}

// A path as the clipboard offers it: readable text, and the exact bytes of a name that is not
// UTF-8 as a percent-encoded URI, in the list form and in the form file managers paste from.
QMimeData *pathMimeData(const QString &path)
{
    auto *data = new QMimeData;
    data->setText(readableName(path));
    const QByteArray uri = fileUrl(path).toEncoded();
    data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
    return data;
}

FileItem rowFromHit(const IndexHit &hit, const QString &home)
{
    FileItem item;
    item.id = childPath(hit.parentPath, hit.name);
    item.url = hit.url;
    item.name = hit.name;
    item.folded = foldSearchKey(readableName(hit.name));
    item.isDirectory = hit.isDirectory;
    item.relativeDir = displayedParent(hit.parentPath, home);
    return item;
}

} // namespace

SearchController::SearchController(AppSettings &settings, IndexManager &index, FinderContext &finder, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_index(index)
    , m_finder(finder)
    , m_detailQueue(std::make_unique<SerialQueue>(detailQueueLabel))
    , m_loadQueue(std::make_unique<SerialQueue>(loadQueueLabel))
{
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &SearchController::handleLanguageChange);
}

SearchController::~SearchController() = default;

template<typename T> void SearchController::update(T &field, const T &value, void (SearchController::*signal)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
}

void SearchController::setQueryText(const QString &text)
{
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
    ++m_focusRequest;
    emit focusRequestChanged();
}

// Empties the list, the selection and the listing figures.
void SearchController::clearRows()
{
    m_allFiles.clear();
    setResults({});
    setSelectedIndex(0);
    update(m_selectedDetail, QString(), &SearchController::selectedDetailChanged);
    update(m_truncated, false, &SearchController::truncatedChanged);
    update(m_totalInFolder, 0, &SearchController::totalInFolderChanged);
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

bool SearchController::canGoUp() const
{
    return m_currentFolder && *m_currentFolder != QLatin1String("/");
}

// ---- the panel's life

void SearchController::show(bool openedFromFinder)
{
    if (m_isVisible) {
        if (!openedFromFinder) {
            if (m_panel)
                m_panel->makeKey();
            requestFocus();
        }
        return;
    }
    m_teardownTask.cancel();
    ++m_showToken;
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
    m_finderBaselineSet = false;
    m_lastFinderFolderPath.reset();
    m_pendingSelectPath.reset();
    m_lastRevealedPath.reset();
    m_lastPolledFinderSelection.reset();
    m_lastPanelInteraction = kDistantPast;
    ensurePanel();
    if (m_panel)
        m_panel->orderFront();
    emit isVisibleChanged();
    if (!openedFromFinder) {
        if (m_panel)
            m_panel->makeKey();
        requestFocus();
    }

    const QSStartLocation start = m_settings.qsStartLocation();
    if (start == QSStartLocation::global && !openedFromFinder) {
        setScopeValue(SearchScope::global);
        setCurrentFolder(std::nullopt);
        setLoading(false);
        startFinderPoll();
        return;
    }
    setScopeValue(SearchScope::currentFolder);
    setCurrentFolder(std::nullopt);
    setLoading(true);
    // Typing in the file manager always starts in its folder.
    const bool fromFinder = openedFromFinder || start == QSStartLocation::finder;
    FinderContext *finder = &m_finder;
    const int showing = m_showToken;
    m_loadQueue->async([finder, fromFinder, showing, inbox = m_inbox.sender(), this] {
        const std::optional<QString> folder = fromFinder ? finder->frontFolder() : std::nullopt;
        inbox.post([this, folder, fromFinder, showing] { finishShow(showing, folder, fromFinder); });
    });
}

void SearchController::finishShow(int showing, const std::optional<QString> &folder, bool fromFinder)
{
    // The answer of an earlier showing must not reset a later one.
    if (!m_isVisible || showing != m_showToken)
        return;
    if (folder) {
        m_lastFinderFolderPath = *folder;
        m_finderBaselineSet = true;
    }
    if (fromFinder && !folder)
        showNotice(localized(QStringLiteral("Không đọc được thư mục của trình quản lý tệp – đang ở Thư mục chính")));
    loadFolder(folder.value_or(AppPaths::home()), false, false);
    startFinderPoll();
}

void SearchController::hide()
{
    if (!m_isVisible)
        return;
    m_isVisible = false;
    m_tapIsVisible = false;
    m_tapIsEditing = false;
    m_tapOpenedFromFinder = false;
    stopFinderPoll();
    m_globalTask.cancel();
    m_revealTask.cancel();
    m_revealPending = false;
    m_lastRevealedPath.reset();
    ++m_loadToken;
    ++m_searchToken;
    setQueryText(QString());
    clearRows();
    setCurrentFolder(std::nullopt);
    setScopeValue(SearchScope::currentFolder);
    m_listing = false;
    setLoading(false);
    if (m_panel)
        m_panel->orderOut();
    emit isVisibleChanged();
    scheduleTeardown();
}

void SearchController::ensurePanel()
{
    if (!m_panel && m_panelFactory)
        m_panel = m_panelFactory();
}

void SearchController::scheduleTeardown()
{
    m_teardownTask.start(scheduler(), kTeardownDelay, this, [this] { teardownPanel(); });
}

void SearchController::teardownPanel()
{
    if (m_isVisible)
        return;
    m_panel.reset();
    emit panelReleased();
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

// ---- folder browsing and filtering

void SearchController::refresh()
{
    if (m_scope == SearchScope::global)
        runGlobalSearch();
    else
        applyFilter(false);
}

void SearchController::loadFolder(const QString &folder, bool moveFinder, bool resetQuery)
{
    const QString target = standardizedPath(folder);
    const bool finderInStep = m_currentFolder && m_lastFinderFolderPath && *m_currentFolder == *m_lastFinderFolderPath;
    setCurrentFolder(target);
    setScopeValue(SearchScope::currentFolder);
    if (resetQuery)
        setQueryText(QString());
    clearRows();
    m_listing = true;
    setLoading(true);
    if (moveFinder && finderInStep && m_settings.value<bool>(Key::qsFinderFollowsPanel)) {
        m_lastFinderFolderPath = target;
        m_finderBaselineSet = true;
        m_suppressSelectionPollUntil = now() + kAfterMoveQuiet;
        m_finder.showFolder(target);
    }
    const int token = ++m_loadToken;
    const bool subfolders = m_settings.value<bool>(Key::qsIncludeSubfolders);
    m_loadQueue->async([this, target, token, subfolders, inbox = m_inbox.sender()] {
        // The controller outlives its load queue, so the token may be read here.
        const auto cancelled = [this, token] { return m_loadToken.load() != token; };
        const auto firstBatch = [this, token, inbox](const FileItems &rows) {
            inbox.post([this, token, rows] { applyListingBatch(token, rows); });
        };
        FileLister::Result result = FileLister::list(target, subfolders, FileLister::kLimit, cancelled, firstBatch);
        inbox.post([this, token, result = std::move(result)] { applyListing(token, result.items, result.truncated); });
    });
}

void SearchController::applyListingBatch(int token, const FileItems &items)
{
    if (!m_isVisible || token != m_loadToken)
        return;
    m_allFiles = items;
    update(m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    refresh();
}

void SearchController::applyListing(int token, const FileItems &items, bool truncated)
{
    if (!m_isVisible || token != m_loadToken)
        return;
    m_allFiles = items;
    update(m_totalInFolder, int(items.size()), &SearchController::totalInFolderChanged);
    update(m_truncated, truncated, &SearchController::truncatedChanged);
    m_listing = false;
    setLoading(false);
    if (m_scope == SearchScope::global)
        runGlobalSearch();
    else
        applyFilter(true);
}

void SearchController::applyFilter(bool keepSelection)
{
    const std::optional<QString> previous = keepSelection ? selectedPath() : std::nullopt;
    setResults(filterRows(m_allFiles, m_query));
    restoreSelection(previous);
}

void SearchController::restoreSelection(const std::optional<QString> &previous)
{
    const auto indexOf = [this](const QString &path) {
        for (qsizetype i = 0; i < m_results.size(); ++i) {
            if (m_results[i].id == path)
                return int(i);
        }
        return -1;
    };
    int index = m_pendingSelectPath ? indexOf(*m_pendingSelectPath) : -1;
    if (index >= 0) {
        if (!m_isLoading)
            m_pendingSelectPath.reset();
    } else {
        index = previous ? qMax(0, indexOf(*previous)) : 0;
    }
    setSelectedIndex(m_results.isEmpty() ? 0 : index);
    updateDetail();
    syncFinderSelection();
}

void SearchController::setScope(SearchScope scope)
{
    if (scope == m_scope)
        return;
    setScopeValue(scope);
    if (scope == SearchScope::currentFolder) {
        // A global search still waiting must not leave its spinner behind.
        m_globalTask.cancel();
        ++m_searchToken;
        setLoading(m_listing);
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
    setQueryText(text);
    postToMain(this, [this] {
        if (m_isVisible)
            refresh();
    });
}

void SearchController::typeText(const QString &text)
{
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
    ++m_panelSelectionEpoch;
    m_lastPanelInteraction = now();
    setSelectedIndex(index);
    updateDetail();
    syncFinderSelection();
}

void SearchController::moveSelection(int delta)
{
    if (m_results.isEmpty())
        return;
    select(qBound(0, m_selectedIndex + delta, int(m_results.size()) - 1));
}

// The detail is read on its own queue: a hung network mount must not freeze the panel, nor
// wait behind a long listing.
void SearchController::updateDetail()
{
    const auto item = selectedItem();
    const int token = ++m_detailToken;
    update(m_selectedDetail, QString(), &SearchController::selectedDetailChanged);
    if (!item)
        return;
    m_detailQueue->async([this, token, path = item->id, name = item->name, inbox = m_inbox.sender()] {
        const QString detail = selectionDetail(path, name);
        inbox.post([this, token, detail] {
            if (token == m_detailToken)
                update(m_selectedDetail, detail, &SearchController::selectedDetailChanged);
        });
    });
}

void SearchController::goToParent()
{
    if (!canGoUp())
        return;
    m_pendingSelectPath = *m_currentFolder;
    loadFolder(parentOf(*m_currentFolder), true, true);
}

void SearchController::enterSelected()
{
    const auto item = selectedItem();
    if (!item || !item->isDirectory || item->isPackage)
        return;
    loadFolder(item->id, true, true);
}

// ---- global search and result actions

void SearchController::runGlobalSearch()
{
    m_globalTask.cancel();
    const int token = ++m_searchToken;
    if (foldSearchKey(m_query).isEmpty()) {
        setResults({});
        setSelectedIndex(0);
        update(m_selectedDetail, QString(), &SearchController::selectedDetailChanged);
        setLoading(false);
        return;
    }
    const qint64 limit = m_settings.qsMaxResults();
    const QString home = AppPaths::home();
    const QString query = m_query;
    setLoading(true);
    m_globalTask.start(scheduler(), kSearchDelay, this,
                       [this, query, limit, home, token] { startGlobalSearch(query, limit, home, token); });
}

void SearchController::startGlobalSearch(const QString &query, qint64 limit, const QString &home, int token)
{
    IndexManager *index = &m_index;
    m_loadQueue->async([index, query, limit, home, token, this, inbox = m_inbox.sender()] {
        FileItems rows;
        for (const IndexHit &hit : index->search(query, limit))
            rows.append(rowFromHit(hit, home));
        inbox.post([this, token, rows] { applyGlobalResults(token, rows); });
    });
}

void SearchController::applyGlobalResults(int token, const FileItems &rows)
{
    if (token != m_searchToken || !m_isVisible || m_scope != SearchScope::global)
        return;
    setResults(rows);
    setSelectedIndex(0);
    setLoading(false);
    updateDetail();
    syncFinderSelection();
}

void SearchController::openSelected()
{
    const auto item = selectedItem();
    if (!item)
        return;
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

// ---- following the file manager

void SearchController::startFinderPoll()
{
    stopFinderPoll();
    m_pollTask.startRepeating(
        scheduler(), kPollInterval, this, [this] { pollFinder(); }, 0.1);
}

void SearchController::stopFinderPoll()
{
    m_pollTask.cancel();
    m_pollInFlight = false;
}

void SearchController::pollFinder()
{
    if (!m_isVisible || m_pollInFlight)
        return;
    m_pollInFlight = true;
    const bool withSelection = m_scope == SearchScope::currentFolder && now() >= m_suppressSelectionPollUntil;
    const int epoch = m_panelSelectionEpoch;
    m_finder.readFinderState(withSelection, [this, epoch, inbox = m_inbox.sender()](const FinderContext::State &state) {
        inbox.post([this, state, epoch] { applyFinderState(state.folder, state.selection, epoch); });
    });
}

void SearchController::applyFinderState(const std::optional<QString> &folder, const QStringList &selection, int epoch)
{
    m_pollInFlight = false;
    if (!m_isVisible)
        return;
    if (folder) {
        if (!m_finderBaselineSet) {
            m_finderBaselineSet = true;
            m_lastFinderFolderPath = *folder;
        } else if (m_lastFinderFolderPath != *folder) {
            m_lastFinderFolderPath = *folder;
            if (m_settings.value<bool>(Key::qsPanelFollowsFinder) && m_scope == SearchScope::currentFolder
                && m_currentFolder != *folder)
                loadFolder(*folder, false, true);
            return;
        }
    }
    if (m_scope != SearchScope::currentFolder || now() < m_suppressSelectionPollUntil)
        return;
    if (selection.isEmpty()) {
        m_lastPolledFinderSelection.reset();
        return;
    }
    const QString first = selection.first();
    if (m_lastPolledFinderSelection == first)
        return;
    m_lastPolledFinderSelection = first;
    if (epoch != m_panelSelectionEpoch || m_revealPending)
        return;
    if (now() - m_lastPanelInteraction <= kAfterPanelSelectQuiet)
        return;
    for (qsizetype i = 0; i < m_results.size(); ++i) {
        if (m_results[i].id != first)
            continue;
        if (i != m_selectedIndex) {
            setSelectedIndex(int(i));
            m_lastRevealedPath = first;
            updateDetail();
        }
        return;
    }
}

void SearchController::syncFinderSelection()
{
    m_revealTask.cancel();
    m_revealPending = false;
    if (!m_isVisible || !m_settings.value<bool>(Key::qsSyncFinderSelection))
        return;
    const auto item = selectedItem();
    if (!item || m_lastRevealedPath == item->id)
        return;
    m_revealPending = true;
    m_revealTask.start(scheduler(), kRevealDelay, this, [this, entry = *item] {
        m_revealPending = false;
        revealInFinder(entry);
    });
}

void SearchController::revealInFinder(const FileItem &entry)
{
    if (!m_isVisible || selectedPath() != entry.id)
        return;
    const QString folder = parentOf(entry.id);
    const std::optional<QString> finderFolder = m_lastFinderFolderPath;
    m_lastRevealedPath = entry.id;
    m_lastPolledFinderSelection = entry.id;
    m_lastFinderFolderPath = folder;
    m_finderBaselineSet = true;
    m_suppressSelectionPollUntil = now() + kAfterRevealQuiet;
    const bool takeKeyboardBack = (m_panel && m_panel->isKey()) || m_tapIsEditing;
    QPointer<SearchController> self(this);
    m_finder.revealFile(entry.id, finderFolder, [self, takeKeyboardBack] {
        if (self && takeKeyboardBack)
            self->m_refocusTask.start(scheduler(), kRefocusDelay, self, [self] { self->refocusPanel(); });
    });
}

void SearchController::refocusPanel()
{
    if (!m_isVisible)
        return;
    if (m_panel) {
        m_panel->orderFront();
        m_panel->makeKey();
    }
    requestFocus();
}

void SearchController::waitForLoads(bool applyResults)
{
    m_loadQueue->drain();
    m_detailQueue->drain();
    if (!applyResults)
        return;
    // Two rounds: a load's result may start a search that is queued behind it.
    for (int round = 0; round < 2; ++round) {
        m_loadQueue->drain();
        m_detailQueue->drain();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace qb
