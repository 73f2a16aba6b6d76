#pragma once

#include "StatusItemDropTarget.h"
#include "StatusMenuModel.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace qb {

// What the status menu's rows do for features that plug in later; unset rows do nothing.
struct StatusMenuActions {
    std::function<void()> newShelf;
    std::function<void()> openPDFMerge;
    std::function<void()> closeShelves;
    std::function<int()> openShelfCount;
    std::function<void()> toggleQuickSearch;
};

// The program's icon in the system tray: a left click toggles quick search, a right click
// opens the status menu, built anew each time.
class StatusItem final : public QObject
{
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void refresh();
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *menu() const { return m_menu; }
    StatusMenuActions &actions() { return m_actions; }
    StatusItemDropTarget &dropTarget() { return m_drop; }
    QString symbol() const { return m_symbol; }
    // The tray's icon for a status symbol.
    static QIcon iconFor(const QString &symbol);

    // Fills the menu for the current state (run before it shows).
    void rebuildMenu();
    void copyVersion();

signals:
    void settingsRequested();

private:
    void run(StatusMenuRow::Action action);

    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    StatusMenuActions m_actions;
    StatusItemDropTarget m_drop;
    QString m_symbol;
};

} // namespace qb
