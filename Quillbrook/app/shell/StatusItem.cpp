#include "StatusItem.h"

#include "AppIcon.h"
#include "AppSettings.h"
#include "BundleInfo.h"
#include "Colors.h"
#include "IndexManager.h"
#include "Loc.h"
#include "MenuVersionHeader.h"
#include "UpdateChecker.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QSystemTrayIcon>
#include <QWidgetAction>

namespace qb {

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_tray->setContextMenu(m_menu);
    // Built anew each time it opens, so its rows follow the current state and language.
    connect(m_menu, &QMenu::aboutToShow, this, &StatusItem::rebuildMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A second click soon after the first arrives as a double click: it still toggles.
        const bool click = reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick;
        if (click && m_actions.toggleQuickSearch)
            m_actions.toggleQuickSearch();
    });
    rebuildMenu();
    refresh();
    m_tray->show();
}

StatusItem::~StatusItem()
{
    delete m_tray; // it refers to the menu until it is gone
    delete m_menu;
}

void StatusItem::rebuildMenu()
{
    m_menu->clear();
    const int shelves = m_actions.openShelfCount ? m_actions.openShelfCount() : 0;
    const bool shelfEnabled = AppSettings::shared().value<bool>(AppSettings::Key::dsEnabled);
    for (const StatusMenuRow &row : statusMenuRows(shelfEnabled, shelves)) {
        switch (row.kind) {
        case StatusMenuRow::Kind::header: {
            auto *header = new QWidgetAction(m_menu);
            header->setDefaultWidget(new MenuVersionHeader);
            header->setEnabled(false);
            m_menu->addAction(header);
            break;
        }
        case StatusMenuRow::Kind::separator: m_menu->addSeparator(); break;
        case StatusMenuRow::Kind::action: {
            QAction *action = m_menu->addAction(row.title);
            if (!row.caption.isEmpty())
                action->setShortcut(QKeySequence(row.caption));
            const StatusMenuRow::Action which = row.action;
            // Run once the menu has closed, so a row that opens a window is not covered by the menu.
            connect(action, &QAction::triggered, this, [this, which] {
                QMetaObject::invokeMethod(
                    this, [this, which] { run(which); }, Qt::QueuedConnection);
            });
            break;
        }
        }
    }
}

void StatusItem::run(StatusMenuRow::Action action)
{
    using Action = StatusMenuRow::Action;
    auto call = [](const std::function<void()> &fn) {
        if (fn)
            fn();
    };
    switch (action) {
    case Action::copyVersion: copyVersion(); break;
    case Action::newShelf: call(m_actions.newShelf); break;
    case Action::openPDFMerge: call(m_actions.openPDFMerge); break;
    case Action::closeShelves: call(m_actions.closeShelves); break;
    case Action::checkUpdates:
        UpdateChecker::shared().showWindow();
        QMetaObject::invokeMethod(
            this, [] { UpdateChecker::shared().checkNow(); }, Qt::QueuedConnection);
        break;
    case Action::openSettings: emit settingsRequested(); break;
    case Action::quitApp: QCoreApplication::quit(); break;
    case Action::none: break;
    }
}

void StatusItem::copyVersion()
{
    auto *mime = new QMimeData;
    mime->setText(versionSummaryText());
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The status symbol on the program's coloured tile: seen on dark and light panels alike, where a
// glyph in the text colour vanishes on a panel of that colour. Each icon is drawn once, since on
// X11 every icon set leaves its converted pixmaps behind.
QIcon StatusItem::iconFor(const QString &symbol)
{
    static QHash<QString, QIcon> icons;
    auto found = icons.find(symbol);
    if (found == icons.end()) {
        QIcon icon;
        for (int size : {16, 22, 24, 32, 48, 64})
            icon.addPixmap(appIconPixmap(size, 1.0, symbol));
        found = icons.insert(symbol, icon);
    }
    return *found;
}

void StatusItem::refresh()
{
    IndexManager &index = IndexManager::shared();
    const bool indexing = index.isIndexing();
    m_symbol = statusSymbol(indexing);
    m_tray->setIcon(iconFor(m_symbol));
    m_tray->setToolTip(statusTooltip(indexing, index.fileCount()));
}

} // namespace qb

#include "moc_StatusItem.cpp"
