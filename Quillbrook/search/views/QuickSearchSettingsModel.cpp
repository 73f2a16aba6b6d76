/*
 * Gathers what the quick-search settings show and do from the index manager, the folder settings
 * and the defaults store. Their signals come out as the one signal changed(), so a view can read
 * everything again; the texts are worked out when asked, while the database size and the reset
 * flag are kept. Folder edits go to the settings first and then to the index through applyRoots(),
 * and scans start with the folders the settings hold at that moment.
 */
#include "QuickSearchSettingsModel.h"

#include "ByteCountText.h"
#include "DefaultsStore.h"
#include "IndexDatabase.h"
#include "IndexManager.h"
#include "IndexSettings.h"
#include "IndexedFolderListModel.h"
#include "Loc.h"
#include "Localized.h"
#include "PanelPlacement.h"
#include "Runtime.h"
#include "SearchPanel.h"


#include <QLocale>

namespace qb {

QuickSearchSettingsModel::QuickSearchSettingsModel(AppSettings &settings, IndexManager &index, IndexSettings &roots,
                                                   DefaultsStore &store, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_index(index)
    , m_roots(roots)
    , m_store(store)
    , m_folders(new IndexedFolderListModel(roots, this))
    , m_dbSize(computeDbSize())
{
    connect(&m_index, &IndexManager::isIndexingChanged, this, [this] {
        // Measured again when the indexing state changes, not with each progress text, and stored
        // before changed() so readers get the new size.
        m_dbSize = computeDbSize();
        emit changed();
    });
    connect(&m_index, &IndexManager::progressTextChanged, this, &QuickSearchSettingsModel::changed);
    // The panel remembers its frame while the pane may be open: the pane says what is stored now.
    connect(&m_store, &DefaultsStore::changed, this, [this](const QString &key) {
        if (key != SearchPanel::frameKey)
            return;
        // A reported change of the frame ends the reset notice, so a newly saved size shows.
        m_frameResetDone = false;
        emit changed();
    });
    connect(&m_index, &IndexManager::fileCountChanged, this, &QuickSearchSettingsModel::changed);
    connect(&m_index, &IndexManager::lastIndexedChanged, this, &QuickSearchSettingsModel::changed);
    connect(&m_index, &IndexManager::unwatchedFoldersChanged, this, &QuickSearchSettingsModel::changed);
    connect(&m_roots, &IndexSettings::rootsChanged, this, &QuickSearchSettingsModel::changed);
}

QList<QuickSearchSettingsModel::RescanOption> QuickSearchSettingsModel::rescanOptions()
{
    return {{0, localized(QStringLiteral("Tắt"))},         {1, localized(QStringLiteral("Mỗi 1 giờ"))},
            {3, localized(QStringLiteral("Mỗi 3 giờ"))},   {6, localized(QStringLiteral("Mỗi 6 giờ"))},
            {12, localized(QStringLiteral("Mỗi 12 giờ"))}, {24, localized(QStringLiteral("Mỗi ngày"))}};
}

QList<int> QuickSearchSettingsModel::maxResultOptions()
{
    return {100, 300, 500, 1000, 2000};
}

bool QuickSearchSettingsModel::addFolders(const QStringList &chosen)
{
    bool added = false;
    // add() stands before || so it runs for each path; the other way round the first success would
    // skip the rest.
    for (const QString &path : chosen)
        added = m_roots.add(path) || added;
    // Applied once for the whole batch, and not at all when nothing was added.
    if (added)
        m_index.applyRoots();
    return added;
}

void QuickSearchSettingsModel::removeFolder(const QString &path)
{
    m_roots.remove(path);
    m_index.applyRoots();
}

void QuickSearchSettingsModel::sync()
{
    m_index.sync(m_roots.rootURLs());
}

void QuickSearchSettingsModel::rebuild()
{
    m_index.rebuild(m_roots.rootURLs());
}

void QuickSearchSettingsModel::stop()
{
    m_index.requestCancel();
}

bool QuickSearchSettingsModel::canSync() const
{
    // sync() and rebuild() do not test this themselves.
    return !m_roots.roots().isEmpty() && !m_index.isIndexing();
}

QString QuickSearchSettingsModel::fileCountText() const
{
    return countText(m_index.fileCount());
}

QString QuickSearchSettingsModel::rootCountText() const
{
    return countText(m_roots.roots().size());
}

QString QuickSearchSettingsModel::lastScanText() const
{
    return lastScanText(m_index.lastIndexed(), clock().now(), Loc::shared().language());
}

QString QuickSearchSettingsModel::lastScanText(const QDateTime &last, const QDateTime &now, AppLanguage language)
{
    if (!last.isValid())
        return QStringLiteral("—");
    // Negative when the last scan lies ahead of the clock, which selects the "in" wording below.
    const qint64 seconds = last.secsTo(now);
    const bool ahead = seconds < 0;
    const qint64 span = qAbs(seconds);
    struct Unit {
        qint64 seconds;
        const char *vi;
        const char *en;
    };
    // Short units; the largest unit that fits whole at least once.
    static const Unit units[] = {{365 * 86400, "năm", "yr."}, {30 * 86400, "tháng", "mo."}, {7 * 86400, "tuần", "wk."},
                                 {86400, "ngày", "day"},      {3600, "giờ", "hr."},         {60, "phút", "min."},
                                 {1, "giây", "sec."}};
    // Seconds are the fallback for a span of 0, which no unit fits.
    const Unit *unit = &units[std::size(units) - 1];
    // Runs from the largest unit down, so the table has to stay sorted: 90 minutes are 5400
    // seconds, too short for a day, and stop at the hour.
    for (const Unit &candidate : units) {
        if (span >= candidate.seconds) {
            unit = &candidate;
            break;
        }
    }
    // The remainder is dropped: 5400 / 3600 gives 1, and 364 days give 12 months of 30 days.
    const qint64 count = span / unit->seconds;
    if (language == AppLanguage::en) {
        QString name = QString::fromLatin1(unit->en);
        // The day is the one unit with a plural here; the abbreviations serve for both.
        if (name == QLatin1String("day") && count != 1)
            name = QStringLiteral("days");
        const QString amount = QStringLiteral("%1 %2").arg(count).arg(name);
        return ahead ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
    }
    const QString amount = QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(unit->vi));
    return ahead ? QStringLiteral("sau ") + amount : amount + QStringLiteral(" trước");
}

QString QuickSearchSettingsModel::watchLimitNotice() const
{
    const QStringList unwatched = m_index.unwatchedFolders();
    if (unwatched.isEmpty())
        return {};
    // Same text as the index manager writes on stderr.
    return localizedFormat(
        QStringLiteral(
            "Đã hết giới hạn theo dõi thư mục của hệ thống: %@ thư mục được đồng bộ mỗi %@ phút. Nâng giới hạn bằng lệnh: sudo sysctl fs.inotify.max_user_watches=1048576"),
        {countText(unwatched.size()), QString::number(qint64(IndexManager::kUnwatchedSyncInterval / 1min))});
}

std::optional<QSizeF> QuickSearchSettingsModel::savedFrameSize() const
{
    // Nothing stored, an unreadable text and a frame that is too small all count as no saved size.
    const std::optional<QRectF> frame = PanelPlacement::acceptedFrame(m_store.stringIfPresent(SearchPanel::frameKey));
    return frame ? std::optional(frame->size()) : std::nullopt;
}

QString QuickSearchSettingsModel::frameSubtitle() const
{
    // The notice goes before the size check. Its 720 × 520 is part of the text and has to be kept
    // equal to PanelPlacement::kDefaultSize by hand.
    if (m_frameResetDone)
        return localized(QStringLiteral("Đã khôi phục – lần mở tới sẽ dùng kích thước mặc định 720 × 520"));
    const std::optional<QSizeF> size = savedFrameSize();
    if (!size)
        return localized(QStringLiteral("Đang dùng mặc định 720 × 520"));
    // Whole points, the fraction dropped.
    return localizedFormat(QStringLiteral("Đang nhớ: %@ × %@"),
                           {QString::number(qint64(size->width())), QString::number(qint64(size->height()))});
}

void QuickSearchSettingsModel::resetPanelFrame()
{
    m_store.remove(SearchPanel::frameKey);
    // Set after the removal: if the store reports it during the call, the handler in the
    // constructor clears this flag.
    m_frameResetDone = true;
    emit changed();
}

// The constructor's initialiser list calls this too, so m_index has to be declared before
// m_dbSize.
QString QuickSearchSettingsModel::computeDbSize() const
{
    return byteCountText(m_index.db().sizeOnDisk());
}

} // namespace qb

#include "moc_QuickSearchSettingsModel.cpp"
