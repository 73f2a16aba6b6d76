#pragma once

#include "CancelToken.h"
#include "Clock.h"
#include "DesktopAvailability.h"
#include "MainThreadInbox.h"
#include "ShakeDetector.h"
#include "ShelfCache.h"
#include "ShelfItem.h"
#include "ShelfServices.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace qb {

class ShelfModel;

// One row of a shelf's context menu: an action, or a separator when `action` is empty.
struct ShelfMenuEntry {
    QString title;
    QString symbol;
    std::function<void()> action;
    bool isSeparator() const { return !action; }
};

// Owns the Drop Shelf: opens shelves (each a ShelfModel in a floating window), keeps the table of
// open shelves, closes them, switches modes, removes entries, takes drops in, draws thumbnails,
// runs the entry actions and the copy, move and ZIP jobs, owns the shake gesture and the cache
// folder. GUI thread only.
class DropShelfController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)
    Q_PROPERTY(bool shakeActive READ shakeActive NOTIFY shakeActiveChanged)
public:
    static constexpr Seconds kFlashSeconds = 2.5s;
    static constexpr Seconds kReliefDelay = 1.5s;
    static constexpr int kPreviewLimit = 20;

    // The program's controller, on the installed desktop's input monitor and drag probe.
    static DropShelfController &shared();
    DropShelfController(InputMonitor &monitor, DragProbe &drag, QObject *parent = nullptr);
    ~DropShelfController() override;

    void setServices(ShelfServices services) { m_services = std::move(services); }
    const ShelfServices &services() const { return m_services; }

    // Launch: a fresh cache folder (the folders of programs no longer running removed), then the
    // shake settings. Quit: every shelf closed, the gesture stopped, the cache folder removed.
    void start();
    void shutdown();

    int openCount() const { return int(m_shelves.size()); }
    bool shakeActive() const { return m_shakeActive; }
    QList<ShelfModel *> shelves() const;
    // The window's frame, or the frame kept for a shelf without a window.
    std::optional<QRect> frameOf(const ShelfModel *model) const;
    ShakeDetector &shakeDetector() { return m_shake; }
    // Whether this session lets the gesture see the pointer, and why not.
    DesktopAvailability shakeAvailability() const;

    // Thresholds from the sensitivity; the gesture runs with the Drop Shelf and the gesture on
    // and the input monitor available.
    void applyShakeSettings();
    // A shake at `point` (global, top-left origin) opens an empty shelf there.
    void handleShake(const QPoint &point);

    // A new shelf centred on `point` (the pointer when none), fitted onto its screen.
    ShelfModel *openShelf(std::optional<QPoint> point = std::nullopt, const QList<QUrl> &urls = {},
                          bool temporary = false);
    void closeShelf(ShelfModel *model);
    void closeAllShelves();
    // Switches the mode and gives the window back its default size, top-left corner kept.
    void setAdvanced(bool advanced, ShelfModel *model);
    // Removes entries; an unpinned shelf left empty closes when "ds.closeWhenEmpty" holds.
    void removeItems(const QSet<QUuid> &ids, ShelfModel *model);

    // The first kind of content the drop carries, as entries; false when it holds none.
    bool ingest(const QMimeData &data, ShelfModel *model);
    // Appends entries for the local files the shelf does not hold yet.
    void addURLs(const QList<QUrl> &urls, ShelfModel *model, bool temporary);
    QString temporaryFolder();

    // Thumbnails for the first 40 entries at the size of their place, drawn off the GUI thread.
    void requestThumbnails(ShelfModel *model);

    QList<ShelfMenuEntry> contextMenu(const QList<ShelfItem> &items, ShelfModel *model);
    void openItems(const QList<ShelfItem> &items);
    void revealItems(const QList<ShelfItem> &items);
    // The preview window of each of the first 20 items.
    void previewItems(const QList<ShelfItem> &items);
    void copyPaths(const QList<ShelfItem> &items, ShelfModel *model);
    void mergePDFs(const QList<ShelfItem> &items);
    // After a drag out of the shelf: entries whose file is gone leave, and so do all dragged
    // entries after a performed move, or after any performed drop with "ds.removeAfterDrag".
    void dragEnded(Qt::DropAction action, const QSet<QUuid> &ids, bool move, ShelfModel *model);

    void chooseFolderAndTransfer(const QList<ShelfItem> &items, bool move, ShelfModel *model);
    void transferItems(const QList<ShelfItem> &items, const QString &folder, bool move, ShelfModel *model);
    void compressToZip(const QList<ShelfItem> &items, ShelfModel *model);
    // Shows `text` in the status line and clears it 2.5 s later unless another text came since.
    void flash(const QString &text, ShelfModel *model);

    // Jobs handed to the worker pool and not yet back (tests wait for them).
    int runningJobs() const { return m_runningJobs; }

signals:
    void openCountChanged(int count);
    void shakeActiveChanged(bool active);
    // A job's result reached its shelf.
    void jobFinished();

private:
    struct Shelf {
        std::unique_ptr<ShelfModel> model;
        std::unique_ptr<ShelfWindow> window;
        QRect frame; // used without a window
    };
    Shelf *find(const ShelfModel *model);
    const Shelf *find(const ShelfModel *model) const;
    void setShakeActive(bool active);
    void receivePromises(const QList<PromiseReceiver> &receivers, ShelfModel *model);
    void finishJob();

    InputMonitor &m_monitor;
    ShakeDetector m_shake;
    ShelfServices m_services;
    ShelfCache m_cache;
    std::vector<Shelf> m_shelves;
    bool m_shakeActive = false;
    int m_runningJobs = 0;
    // Ends thumbnails being drawn when the shelves close.
    std::shared_ptr<CancelToken> m_closing = std::make_shared<CancelToken>();
    MainThreadInbox m_inbox;
};

} // namespace qb
