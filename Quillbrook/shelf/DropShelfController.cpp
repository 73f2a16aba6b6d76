/*
 * Keeps the table of open shelves and ties each model to its window, its frame and the shake
 * gesture. A shake leads through handleShake to openShelf; removing the last entry can lead
 * through removeItems to closeShelf, and both ends announce the new count. Other methods identify
 * a shelf by its model pointer, which stays the same while the table's entries move in memory.
 * start opens the cache folder before the gesture can open a shelf, and shutdown closes the
 * shelves before that folder goes.
 */
#include "DropShelfController.h"

#include "AppSettings.h"
#include "DesktopServices.h"
#include "DragProbe.h"
#include "InputMonitor.h"
#include "MemoryRelief.h"
#include "Runtime.h"
#include "ShelfGeometry.h"
#include "ShelfModel.h"

#include <QCursor>

namespace qb {
namespace {

struct Thresholds {
    int reversals;
    int segment;
};

// A higher sensitivity asks for fewer and shorter strokes: 4 reversals with segments of 45 for
// low, 2 with 20 for high. Medium leaves the switch and shares the final return with unexpected
// values.
Thresholds thresholdsFor(DSShakeSensitivity sensitivity)
{
    switch (sensitivity) {
    case DSShakeSensitivity::low: return {4, 45};
    case DSShakeSensitivity::high: return {2, 20};
    case DSShakeSensitivity::medium: break;
    }
    return {3, 30};
}

bool setting(AppSettings::Key key)
{
    return AppSettings::shared().value<bool>(key);
}

} // namespace

DropShelfController &DropShelfController::shared()
{
    // Created on first use and never deleted, so it is not torn down among the other statics at
    // exit; shutdown does the clean-up instead. The services are set before a caller can see the
    // object.
    static DropShelfController *controller = [] {
        auto *made = new DropShelfController(inputMonitor(), dragProbe());
        made->setServices(desktopShelfServices());
        return made;
    }();
    return *controller;
}

DropShelfController::DropShelfController(InputMonitor &monitor, DragProbe &drag, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_shake(monitor, drag, clock())
{
    m_shake.onShake = [this](QPoint point) { handleShake(point); };
}

DropShelfController::~DropShelfController()
{
    m_closing->cancel();
    m_shake.stop();
}

void DropShelfController::start()
{
    m_cache.open();
    applyShakeSettings();
}

void DropShelfController::shutdown()
{
    m_closing->cancel();
    // A cancelled token stays with the jobs that hold it. The new one lets thumbnails be drawn
    // again if start is called later.
    m_closing = std::make_shared<CancelToken>();
    closeAllShelves();
    m_shake.stop();
    setShakeActive(false);
    m_cache.close();
}

QList<ShelfModel *> DropShelfController::shelves() const
{
    QList<ShelfModel *> out;
    for (const Shelf &shelf : m_shelves)
        out.append(shelf.model.get());
    return out;
}

std::optional<QRect> DropShelfController::frameOf(const ShelfModel *model) const
{
    const Shelf *shelf = find(model);
    if (!shelf)
        return std::nullopt;
    // The window is asked first because its frame can differ from the stored one, for example
    // after the user moves it.
    return shelf->window ? shelf->window->frame() : shelf->frame;
}

DesktopAvailability DropShelfController::shakeAvailability() const
{
    return m_monitor.availability();
}

void DropShelfController::applyShakeSettings()
{
    const Thresholds thresholds = thresholdsFor(AppSettings::shared().dsShakeSensitivity());
    m_shake.reversalsNeeded = thresholds.reversals;
    m_shake.minSegment = thresholds.segment;
    // The gesture needs the session's input: where the desktop cannot give it, it stays off.
    if (setting(AppSettings::Key::dsEnabled) && setting(AppSettings::Key::dsShakeEnabled))
        m_shake.start();
    else
        m_shake.stop();
    // Publishes what the detector reports, not what was asked for, since start may leave it
    // inactive when input is unavailable.
    setShakeActive(m_shake.isActive());
}

void DropShelfController::handleShake(const QPoint &point)
{
    // The input monitor and the windows share global coordinates with the origin top-left.
    if (setting(AppSettings::Key::dsEnabled))
        openShelf(point);
}

ShelfModel *DropShelfController::openShelf(std::optional<QPoint> point, const QList<QUrl> &urls, bool temporary)
{
    // The monitor's position is used only while it is available; otherwise Qt's own cursor
    // position stands in.
    if (!point)
        point = m_monitor.availability().available ? m_monitor.currentState().position : QCursor::pos();
    Shelf shelf;
    shelf.model = std::make_unique<ShelfModel>();
    shelf.frame = ShelfGeometry::fitOnScreen(ShelfGeometry::frameCentredOn(*point), ShelfGeometry::screens());
    // The window gets a reference to the model, so the model is made first. Moving the Shelf into
    // the vector moves only the owning pointers, and both this reference and the pointer returned
    // below stay valid.
    if (m_services.windows)
        shelf.window = m_services.windows(*shelf.model, shelf.frame);
    ShelfModel *model = shelf.model.get();
    m_shelves.push_back(std::move(shelf));
    emit openCountChanged(openCount());
    if (ShelfWindow *window = m_shelves.back().window.get())
        window->showWithoutActivating();
    if (!urls.isEmpty())
        addURLs(urls, model, temporary);
    return model;
}

void DropShelfController::closeShelf(ShelfModel *model)
{
    const auto it = std::find_if(m_shelves.begin(), m_shelves.end(),
                                 [model](const Shelf &shelf) { return shelf.model.get() == model; });
    if (it == m_shelves.end())
        return;
    // The shelf leaves the table before its window closes, so a nested closeShelf for the same
    // model finds nothing and returns instead of closing it twice.
    Shelf shelf = std::move(*it);
    m_shelves.erase(it);
    if (shelf.window)
        shelf.window->close();
    // The window goes before the model it refers to, and before clear() changes that model.
    shelf.window.reset();
    shelf.model->clear();
    // The caller may be one of the shelf's own actions: the model goes once it has returned.
    shelf.model.release()->deleteLater();
    emit openCountChanged(openCount());
    scheduleMemoryRelief(kReliefDelay);
}

void DropShelfController::closeAllShelves()
{
    // shelves() returns a separate list, which is needed because closeShelf erases from m_shelves
    // during the loop.
    for (ShelfModel *model : shelves())
        closeShelf(model);
}

void DropShelfController::setAdvanced(bool advanced, ShelfModel *model)
{
    if (!model || model->advanced() == advanced)
        return;
    model->setAdvanced(advanced);
    if (Shelf *shelf = find(model)) {
        // value() cannot throw here: find has just succeeded, and frameOf looks in the same table.
        const QRect frame = ShelfGeometry::resetSize(frameOf(model).value(), ShelfGeometry::screens());
        if (shelf->window) {
            // The minimum comes first, so the new frame is applied under the limit that belongs to
            // it.
            shelf->window->setMinimumSize(ShelfGeometry::kMinimumSize);
            shelf->window->setFrame(frame, true);
        }
        shelf->frame = frame;
    }
    requestThumbnails(model);
}

void DropShelfController::removeItems(const QSet<QUuid> &ids, ShelfModel *model)
{
    if (ids.isEmpty() || !model)
        return;
    model->removeItems(ids);
    // Closing needs three things: no entries left, the setting on and the shelf not pinned.
    // Afterwards the caller must treat `model` as closed.
    if (!model->items().isEmpty())
        requestThumbnails(model);
    else if (setting(AppSettings::Key::dsCloseWhenEmpty) && !model->isPinned())
        closeShelf(model);
}

QString DropShelfController::temporaryFolder()
{
    return m_cache.folder();
}

DropShelfController::Shelf *DropShelfController::find(const ShelfModel *model)
{
    for (Shelf &shelf : m_shelves) {
        if (shelf.model.get() == model)
            return &shelf;
    }
    return nullptr;
}

const DropShelfController::Shelf *DropShelfController::find(const ShelfModel *model) const
{
    return const_cast<DropShelfController *>(this)->find(model);
}

void DropShelfController::setShakeActive(bool active)
{
    // The signal is sent on real changes only, so applying the settings repeatedly does not notify
    // again.
    if (m_shakeActive == active)
        return;
    m_shakeActive = active;
    emit shakeActiveChanged(active);
}

void DropShelfController::finishJob()
{
    // The count drops before the signal, so a slot reading runningJobs() already sees this job as
    // done.
    --m_runningJobs;
    emit jobFinished();
}

} // namespace qb

#include "moc_DropShelfController.cpp"
