#pragma once

#include "SettingsPane.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

class QLabel;

namespace qb {

class PaneBackground;
class SettingsRouter;
class Sidebar;

// The settings window's content, 940 × 700: the sidebar and the selected pane under its header
// on a background glowing in the pane's accent. Rebuilt whole when the interface language
// changes; a change of pane replaces only the detail column's scroll view.
class SettingsRootView final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRootView(SettingsRouter &router, QWidget *parent = nullptr);

    Sidebar *sidebar() const { return m_sidebar; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PaneBackground *paneBackground() const { return m_background; }
    // The view of the shown pane, nullptr for a pane that has none yet.
    QWidget *paneView() const { return m_paneView; }
    QColor accent() const;
    // The line above the pane that tells of a settings file problem; hidden when there is none.
    QLabel *settingsFileNotice() const { return m_notice; }

private:
    void build();
    void showPane(SettingsPane pane);
    void refreshNotice();

    SettingsRouter &m_router;
    QPointer<QWidget> m_content;
    Sidebar *m_sidebar = nullptr;
    PaneBackground *m_background = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_paneView;
    QLabel *m_notice = nullptr;
};

} // namespace qb
