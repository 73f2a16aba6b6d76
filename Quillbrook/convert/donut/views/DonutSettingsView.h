#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace qb {

class AppSettings;
class DonutController;
class Engines;
class PresetChip;
class SettingsCard;
class SettingsRow;
class StatusPill;
class ToggleRow;

// The Donut's settings pane: the on/off switch and whether the trigger runs (or why it cannot
// here), the two trigger keys, the result options, the outside tools with their state and a
// re-detect button, a chip per preset to hide it from the ring, and how to use it. Every
// control writes the settings at once; the pane follows the settings, the controller and the
// tools as they change.
class DonutSettingsView final : public QWidget
{
    Q_OBJECT
public:
    DonutSettingsView(AppSettings &settings, DonutController &donut, Engines &engines, QWidget *parent = nullptr);

    ToggleRow *enabledRow() const { return m_enabled; }
    StatusPill *statusPill() const { return m_status; }
    SettingsCard *generalCard() const { return m_generalCard; }
    QWidget *keysCard() const { return m_keysCard; }
    ToggleRow *revealRow() const { return m_reveal; }
    ToggleRow *hudRow() const { return m_hud; }
    QSlider *qualitySlider() const { return m_quality; }
    QLabel *qualityLabel() const { return m_qualityLabel; }
    QList<SettingsRow *> toolRows() const { return m_toolRows; }
    QPushButton *checkButton() const { return m_check; }
    QList<PresetChip *> chips() const { return m_chips; }
    QStringList categoryTitles() const { return m_categoryTitles; }
    qreal keysOpacity() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsCard *makeGeneralCard();
    QWidget *makeKeysCard();
    SettingsCard *makeResultCard();
    SettingsCard *makeToolsCard();
    SettingsCard *makePresetsCard();
    SettingsCard *makeUsageCard();
    void refresh();
    void refreshTools();
    void refreshChips();

    AppSettings &m_settings;
    DonutController &m_donut;
    Engines &m_engines;
    SettingsCard *m_generalCard = nullptr;
    ToggleRow *m_enabled = nullptr;
    StatusPill *m_status = nullptr;
    SettingsRow *m_statusRow = nullptr;
    QWidget *m_keysCard = nullptr;
    ToggleRow *m_reveal = nullptr;
    ToggleRow *m_hud = nullptr;
    QSlider *m_quality = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QList<SettingsRow *> m_toolRows;
    QList<StatusPill *> m_toolPills;
    QPushButton *m_check = nullptr;
    QList<PresetChip *> m_chips;
    QStringList m_categoryTitles;
};

} // namespace qb
