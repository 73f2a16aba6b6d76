/*
 * Brings dropped content onto a shelf and draws its thumbnails. ingest sorts the drop by kind;
 * content without a file is first written to the cache folder, and the different routes meet in
 * addURLs, which skips duplicates, appends the rest and asks for thumbnails. Promised files and
 * finished thumbnails come back later through m_inbox, so those callbacks check that the shelf
 * still exists.
 */
#include "DropShelfController.h"

#include "Localized.h"
#include "Runtime.h"
#include "ShelfModel.h"
#include "ShelfThumbnails.h"
#include "WorkerPool.h"

#include <QDir>
#include <QMimeData>
#include <QUuid>
#include <cmath>

namespace qb {

bool DropShelfController::ingest(const QMimeData &data, ShelfModel *model)
{
    if (!model)
        return false;
    // Without a promise source the list is empty, and readDrop then never answers `promises`.
    const QList<PromiseReceiver> receivers = m_services.promises ? m_services.promises(data) : QList<PromiseReceiver>();
    const DropContent content = readDrop(data, !receivers.isEmpty());
    const QString stamp = DropFiles::timestamp(clock().now());
    std::optional<QString> written;
    // Local files are added where they lie and promises are answered later, so both return at
    // once. The other kinds leave a path in `written`, or nothing if writing failed.
    switch (content.kind) {
    case DropContent::Kind::none: return false;
    case DropContent::Kind::files: addURLs(content.files, model, false); return true;
    case DropContent::Kind::promises: receivePromises(receivers, model); return true;
    case DropContent::Kind::link: written = DropFiles::writeLink(content.link, temporaryFolder()); break;
    case DropContent::Kind::image: written = DropFiles::writeImage(content.image, temporaryFolder(), stamp); break;
    case DropContent::Kind::text: written = DropFiles::writeText(content.text, temporaryFolder(), stamp); break;
    }
    if (!written && content.kind == DropContent::Kind::link && data.hasText() && !data.text().isEmpty())
        written = DropFiles::writeText(data.text(), temporaryFolder(), stamp); // a link not written is kept as text
    if (!written)
        return false;
    // Marked temporary because the file was made for this drop, unlike the user's own files above.
    addURLs({QUrl::fromLocalFile(*written)}, model, true);
    return true;
}

void DropShelfController::receivePromises(const QList<PromiseReceiver> &receivers, ShelfModel *model)
{
    // A folder of its own for each drop keeps equal file names from two drops apart. Without a
    // cache folder the path stays empty and the receivers are still called, so each can answer and
    // the busy text can end.
    const QString folder = temporaryFolder().isEmpty() ? QString()
                                                       : temporaryFolder() + QStringLiteral("/promise-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const quint64 busy = model->showBusyText(localized(QStringLiteral("Đang nhận file…")));
    // The busy text goes with the first file that arrives, or once every promise has answered,
    // so a drop whose files all failed does not leave it behind.
    auto left = std::make_shared<int>(int(receivers.size()));
    const QPointer<ShelfModel> target(model);
    const MainThreadInbox::Sender inbox = m_inbox.sender();
    for (const PromiseReceiver &receive : receivers) {
        receive(folder, [this, inbox, target, busy, left](std::optional<QString> path) {
            inbox.post([this, target, busy, left, path] {
                // Counted before the shelf is checked, and only inside the posted callback, so the
                // plain int is not touched from the receivers' threads. With three promises, a
                // failure leaves 2 and keeps the text; a file arriving next clears it.
                --*left;
                if (!target)
                    return;
                if (path)
                    addURLs({QUrl::fromLocalFile(*path)}, target, true);
                if (path || *left == 0)
                    target->clearBusyText(busy);
            });
        });
    }
}

// Paths are compared after cleanPath, so "/a/./b.txt" and "/a/b.txt" make one entry. Symbolic
// links are not resolved and count as different paths.
void DropShelfController::addURLs(const QList<QUrl> &urls, ShelfModel *model, bool temporary)
{
    if (!model)
        return;
    QSet<QString> known;
    for (const ShelfItem &item : model->items())
        known.insert(QDir::cleanPath(item.path()));
    QList<ShelfItem> added;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (known.contains(path))
            continue;
        // Also catches a file listed twice in the same drop, not just one already on the shelf.
        known.insert(path);
        added.append(ShelfItem::make(QUrl::fromLocalFile(path), temporary));
    }
    if (added.isEmpty())
        return;
    model->appendItems(added);
    requestThumbnails(model);
}

void DropShelfController::requestThumbnails(ShelfModel *model)
{
    if (!model)
        return;
    const QList<ShelfThumbnails::Request> requests = ShelfThumbnails::requests(model->items(), model->thumbRequested());
    const double scale = ShelfThumbnails::scale();
    const QPointer<ShelfModel> target(model);
    const MainThreadInbox::Sender inbox = m_inbox.sender();
    for (const ShelfThumbnails::Request &request : requests) {
        // Thumbnails are drawn in device pixels: a side of 40 at scale 1.5 gives 60.
        const int pixels = int(std::lround(request.side * scale));
        ++m_runningJobs;
        // The job keeps the token that was current when it was queued, so shutdown can cancel it
        // even after replacing m_closing. The request is copied, and the model is not touched on
        // the worker.
        runInBackground([this, inbox, target, request, pixels, closing = m_closing] {
            QImage image = ShelfThumbnails::draw(request.path, pixels, closing.get());
            inbox.post([this, target, request, image = std::move(image)] {
                if (target && !image.isNull())
                    target->setThumb(request.id, image);
                // Runs for a failed drawing or a vanished shelf too; otherwise runningJobs() would
                // never return to zero.
                finishJob();
            });
        });
    }
}

} // namespace qb
