#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qb {

class StatusPill;

class BrisknavState;
class Permissions;
class SettingsCard;
class ToggleRow;

// The dialog-navigation pane: the feature's switches, its live state, the file manager's
// windows and tabs with a button each that moves the open dialog there, the permission check
// and the diagnostics report, and how to use it. It keeps no state: everything comes from the
// controller, and every action goes to it. Each time it is shown it lists the windows again.
class BrisknavSettingsView final : public QWidget
{
    Q_OBJECT
public:
    BrisknavSettingsView(BrisknavState &state, Permissions &permissions, QWidget *parent = nullptr);

    ToggleRow *enabledRow() const { return m_enabled; }
    ToggleRow *hoverRow() const { return m_hover; }
    ToggleRow *coveredRow() const { return m_covered; }
    ToggleRow *extendedRow() const { return m_extended; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *messageLabel() const { return m_message; }
    // The entry rows, in listing order.
    QList<QPushButton *> entryButtons() const { return m_entryButtons; }
    QPushButton *diagnoseButton() const { return m_diagnose; }
    QPlainTextEdit *reportView() const { return m_report; }
    StatusPill *clickMonitorPill() const { return m_clickPill; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsCard *makeOptionsCard();
    SettingsCard *makeStatusCard();
    SettingsCard *makeWindowsCard();
    SettingsCard *makeToolsCard();
    SettingsCard *makeTipsCard();
    void refresh();
    void rebuildWindows();
    QWidget *entryRow(const struct FinderEntry &entry);

    BrisknavState &m_state;
    Permissions &m_permissions;
    ToggleRow *m_enabled = nullptr;
    ToggleRow *m_hover = nullptr;
    ToggleRow *m_covered = nullptr;
    ToggleRow *m_extended = nullptr;
    QWidget *m_statusRows = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_notice = nullptr;
    StatusPill *m_clickPill = nullptr; // rebuilt with the status rows
    QLabel *m_summary = nullptr;
    QWidget *m_windowList = nullptr;
    QVBoxLayout *m_windowLayout = nullptr;
    QList<QPushButton *> m_entryButtons;
    QPushButton *m_diagnose = nullptr;
    QWidget *m_reportBlock = nullptr;
    QPlainTextEdit *m_report = nullptr;
};

// Registers the pane with the settings window (done by AppFeatures).
void registerBrisknavPane();

} // namespace qb
