#include "ShelfMenu.h"

#include "Colors.h"
#include "Symbols.h"

#include <QCoreApplication>
#include <QMenu>

namespace qb {

QMenu *makeShelfMenu(const QList<ShelfMenuEntry> &entries, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ShelfMenuEntry &entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QIcon(symbolPixmap(entry.symbol, 13, Colors::primary(), QFont::Normal, 2.0)),
                                          entry.title);
        const std::function<void()> run = entry.action;
        // Queued, so an action that closes the shelf does not pull the menu's owner away under it.
        QObject::connect(action, &QAction::triggered, menu,
                         [run] { QMetaObject::invokeMethod(qApp, run, Qt::QueuedConnection); });
    }
    return menu;
}

} // namespace qb
