#include "StatusItem.h"

#include "BundleInfo.h"
#include "Loc.h"
#include "SymbolTable.h"

#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

namespace qb {

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
{
    m_tray->setContextMenu(m_menu);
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
    m_menu->addAction(localized(QStringLiteral("Cài đặt…")), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                      this, &StatusItem::settingsRequested);
    m_menu->addSeparator();
    m_menu->addAction(localizedFormat(QStringLiteral("Thoát %@"), {appDisplayName()}),
                      QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QCoreApplication::quit);
}

void StatusItem::refresh()
{
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    m_tray->setIcon(SymbolTable::shared().icon(QStringLiteral("magnifyingglass"), ink));
    m_tray->setToolTip(appDisplayName() + QLatin1Char(' ') + appVersion());
    rebuildMenu();
}

} // namespace qb
