/*
 * Runs the shelf's slow file work in the background and reports it on the model's status line.
 * Both jobs take the same path: show a busy text, copy what the worker needs into plain values,
 * count the job in m_runningJobs, call ShelfJobs, then post a closure through m_inbox that updates
 * the model and ends with finishJob(). A shelf can be destroyed while a dialog or job is pending,
 * so callbacks hold it by QPointer and check it before use. Results are shown by flash(), which
 * takes them down again after kFlashSeconds.
 */
#include "DropShelfController.h"

#include "AppPaths.h"
#include "Engines.h"
#include "Localized.h"
#include "Runtime.h"
#include "ShelfJobs.h"
#include "ShelfModel.h"
#include "WorkerPool.h"

#include <QFileInfo>

namespace qb {

void DropShelfController::chooseFolderAndTransfer(const QList<ShelfItem> &items, bool move, ShelfModel *model)
{
    if (items.isEmpty() || !m_services.chooseFolder)
        return;
    const QString prompt
        = move ? localized(QStringLiteral("Di chuyển tới đây")) : localized(QStringLiteral("Sao chép tới đây"));
    const QString message = localizedCount(move ? QStringLiteral("Chọn thư mục để di chuyển %@ mục tới")
                                                : QStringLiteral("Chọn thư mục để sao chép %@ mục tới"),
                                           items.size(), {QString::number(items.size())});
    // The chooser answers through a callback; if the shelf has been destroyed by then, the
    // QPointer reads null and the answer is dropped.
    const QPointer<ShelfModel> target(model);
    m_services.chooseFolder(prompt, message, [this, items, move, target](std::optional<QString> folder) {
        if (folder && target)
            transferItems(items, *folder, move, target);
    });
}

void DropShelfController::transferItems(const QList<ShelfItem> &items, const QString &folder, bool move,
                                        ShelfModel *model)
{
    if (items.isEmpty() || !model)
        return;
    model->showBusyText(move ? localized(QStringLiteral("Đang di chuyển…"))
                             : localized(QStringLiteral("Đang sao chép…")));
    // Only ids and paths go to the worker. The id lets a new path find its entry again even when
    // others were added or removed meanwhile.
    QList<QPair<QUuid, QString>> sources;
    for (const ShelfItem &item : items)
        sources.append({item.id, item.path()});
    const QPointer<ShelfModel> target(model);
    const MainThreadInbox::Sender inbox = m_inbox.sender();
    // Paired with finishJob() in the posted closure, which is called outside the check of `target`
    // so that a job ends the same way when its shelf is gone.
    ++m_runningJobs;
    runInBackground([this, inbox, target, sources, folder, move] {
        const ShelfJobs::TransferResult result = ShelfJobs::transfer(sources, folder, move);
        inbox.post([this, target, result, move] {
            if (target) {
                // Only a move changes entries; after a copy they still point at the originals.
                // Sources that failed are not in result.done and keep their old path, and
                // relocate() passes over ids that have left the shelf.
                if (move) {
                    for (const auto &[id, path] : result.done)
                        target->relocate(id, QUrl::fromLocalFile(path));
                }
                const QString verb
                    = move ? localized(QStringLiteral("Đã di chuyển")) : localized(QStringLiteral("Đã sao chép"));
                const QString done = QString::number(result.done.size());
                // With 5 sources of which 2 fail, the second text is chosen, with 3 and 2 as its
                // numbers.
                flash(result.failures == 0 ? localizedCount(QStringLiteral("%@ %@ mục"), result.done.size(), {verb, done})
                                           : localizedCount(QStringLiteral("%@ %@ mục, lỗi %@"), result.done.size(),
                                                             {verb, done, QString::number(result.failures)}),
                      target);
            }
            finishJob();
        });
    });
}

void DropShelfController::compressToZip(const QList<ShelfItem> &items, ShelfModel *model)
{
    if (items.isEmpty() || !model)
        return;
    ShelfJobs::ZipRequest request;
    for (const ShelfItem &item : items)
        request.sources.append(item.path());
    // The request is filled in completely, engine snapshot included, before the worker starts, so
    // the job reads nothing from the model or the controller while it runs.
    request.desktop = AppPaths::desktop();
    request.destination = ShelfJobs::zipDestination(items, request.desktop);
    request.baseName = ShelfJobs::zipBaseName(items);
    request.staging = temporaryFolder();
    request.engines = Engines::shared().snapshot();
    model->showBusyText(localized(QStringLiteral("Đang nén…")));
    const QPointer<ShelfModel> target(model);
    const MainThreadInbox::Sender inbox = m_inbox.sender();
    ++m_runningJobs;
    runInBackground([this, inbox, target, request] {
        const std::optional<QString> archive = ShelfJobs::makeZipAt(request);
        inbox.post([this, target, archive] {
            if (target) {
                if (archive) {
                    addURLs({QUrl::fromLocalFile(*archive)}, target, false);
                    flash(localizedFormat(QStringLiteral("Đã tạo %@"), {QFileInfo(*archive).fileName()}), target);
                } else {
                    flash(localized(QStringLiteral("Không nén được")), target);
                }
            }
            finishJob();
        });
    });
}

void DropShelfController::flash(const QString &text, ShelfModel *model)
{
    if (!model)
        return;
    // The token ties the timer to this text. If this one gets token 7 and another text gets 8
    // before the time is up, clearing with 7 does nothing and the newer text stays.
    const quint64 token = model->showBusyText(text);
    const QPointer<ShelfModel> target(model);
    scheduler().after(kFlashSeconds, model, [target, token] {
        if (target)
            target->clearBusyText(token);
    });
}

} // namespace qb
