/*
 * Fills the menu behind the title bar's ellipsis button and lists its titles. The menu is rebuilt
 * each time it opens, and every command is queued to the application's event loop, where it reads
 * its targets from the model. Commands therefore hold the controller and a guarded model pointer,
 * but not the view, which may be gone by then.
 */
#include "DropShelfView.h"

#include "DropShelfController.h"
#include "Localized.h"
#include "ShelfModel.h"
#include "ShelfViewState.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

// The shelf's bulk menu: commands for every item, or the selected ones, read when they run.

namespace qb {

void DropShelfView::buildMenu()
{
    QMenu *menu = m_menuButton->menu();
    // Deletes the old actions, which belong to the menu, and their connections with them; without
    // it each opening would add the entries again.
    menu->clear();
    // `action` is copied into the handler because it outlives this function. Queuing it on qApp
    // lets the menu finish its click first.
    auto add = [&](const QString &title, std::function<void()> action) {
        connect(menu->addAction(title), &QAction::triggered, this,
                [action] { QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection); });
    };
    DropShelfController *controller = &m_controller;
    // Turns null if the model is destroyed between the click and the queued call.
    QPointer<ShelfModel> model(&m_model);
    // The targets are read when a command runs, not when the menu was built.
    auto targets = [model] { return model ? ShelfViewState::targets(*model) : QList<ShelfItem>(); };
    add(localized(QStringLiteral("Chọn tất cả")), [model] {
        if (model)
            model->selectAll();
    });
    add(localized(QStringLiteral("Bỏ chọn tất cả")), [model] {
        if (model)
            model->deselectAll();
    });
    menu->addSeparator();
    add(localized(QStringLiteral("Mở tất cả")), [=] { controller->openItems(targets()); });
    add(localized(QStringLiteral("Hiện trong trình quản lý file")), [=] { controller->revealItems(targets()); });
    // An entry that depends on a service is left out while that service isn't set.
    if (m_controller.services().preview)
        add(localized(QStringLiteral("Xem nhanh")), [=] { controller->previewItems(targets()); });
    menu->addSeparator();
    if (m_controller.services().chooseFolder) {
        // The flag is the difference between the two entries: false copies, true moves.
        add(localized(QStringLiteral("Sao chép tất cả tới…")),
            [=] { controller->chooseFolderAndTransfer(targets(), false, model); });
        add(localized(QStringLiteral("Di chuyển tất cả tới…")),
            [=] { controller->chooseFolderAndTransfer(targets(), true, model); });
    }
    add(localized(QStringLiteral("Nén tất cả thành ZIP")), [=] { controller->compressToZip(targets(), model); });
    menu->addSeparator();
    add(localized(QStringLiteral("Sao chép đường dẫn")), [=] { controller->copyPaths(targets(), model); });
    menu->addSeparator();
    add(localized(QStringLiteral("Xoá hết khỏi kệ")), [=] {
        if (!model)
            return;
        // Takes the id of every item, so this command ignores the selection, unlike those that use
        // targets().
        QSet<QUuid> all;
        for (const ShelfItem &item : model->items())
            all.insert(item.id);
        controller->removeItems(all, model);
    });
}

QStringList DropShelfView::bulkMenuTitles() const
{
    // Builds the menu without opening it; the cast is needed because buildMenu() isn't const.
    const_cast<DropShelfView *>(this)->buildMenu();
    QStringList titles;
    for (QAction *action : m_menuButton->menu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

} // namespace qb
