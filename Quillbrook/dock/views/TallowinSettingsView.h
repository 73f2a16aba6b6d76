#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace qb {

class AppSettings;
class Permissions;
class SettingsCard;
class StatusPill;
class TallowinController;
class ToggleRow;

// The settings pane of the window previews and the Alt+Tab switcher: a warning while a permission
// they need is missing, the "tl." settings, whether each runs (and why not), and how to use them,
// worded for what works in this session. Every change
// is stored at once and applied through the controller; the pane keeps no state of its own and
// is drawn again when the permissions or the controller's state change.
class TallowinSettingsView final : public QWidget
{
    Q_OBJECT
public:
    TallowinSettingsView(AppSettings &settings, TallowinController &controller, Permissions &permissions,
                         QWidget *parent = nullptr);

    // What the tests look at, as drawn last.
    SettingsCard *warningCard() const { return m_warning; }
    QLabel *warningMessage() const { return m_warningMessage; }
    QList<QPushButton *> warningButtons() const { return m_warningButtons; }
    ToggleRow *previewToggle() const { return m_previewToggle; }
    ToggleRow *peekToggle() const { return m_peekToggle; }
    QSlider *delaySlider() const { return m_delaySlider; }
    QLabel *delayText() const { return m_delayText; }
    QList<QPushButton *> sizeButtons() const { return m_sizeButtons; }
    StatusPill *statusPill() const { return m_status; }
    QLabel *unavailableText() const { return m_unavailable; }
    ToggleRow *switcherToggle() const { return m_switcherToggle; }
    StatusPill *switcherStatusPill() const { return m_switcherStatus; }
    QLabel *switcherUnavailableText() const { return m_switcherUnavailable; }
    // The usage rows as shown: the keys, then what they do.
    QList<std::pair<QStringList, QString>> usageRows() const { return m_usage; }

    static QString delayText(double seconds);

private:
    void rebuild();
    SettingsCard *makeWarningCard();
    SettingsCard *makePreviewCard();
    SettingsCard *makeSwitcherCard();
    SettingsCard *makeUsageCard();
    QWidget *makeDelayControl();
    QWidget *makeSizePicker();
    void store(int key, const QVariant &value);

    AppSettings &m_settings;
    TallowinController &m_controller;
    Permissions &m_permissions;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
    SettingsCard *m_warning = nullptr;
    QLabel *m_warningMessage = nullptr;
    QList<QPushButton *> m_warningButtons;
    ToggleRow *m_previewToggle = nullptr;
    ToggleRow *m_peekToggle = nullptr;
    QSlider *m_delaySlider = nullptr;
    QLabel *m_delayText = nullptr;
    QList<QPushButton *> m_sizeButtons;
    StatusPill *m_status = nullptr;
    QLabel *m_unavailable = nullptr;
    ToggleRow *m_switcherToggle = nullptr;
    StatusPill *m_switcherStatus = nullptr;
    QLabel *m_switcherUnavailable = nullptr;
    QList<std::pair<QStringList, QString>> m_usage;
};

} // namespace qb
