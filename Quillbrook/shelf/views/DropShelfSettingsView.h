#pragma once

#include <QWidget>

class QPushButton;

namespace qb {

class CopyMoveSwitch;
class DropShelfController;
class SegmentedPicker;
class SettingsCard;
class SettingsRow;
class StatusPill;
class ToggleRow;

// The Drop Shelf pane: the feature on or off, the open shelves, how shelves open (the shake and
// its sensitivity, why drops on the tray icon do nothing here), what new shelves start with, and the steps of use.
class DropShelfSettingsView final : public QWidget
{
    Q_OBJECT
public:
    explicit DropShelfSettingsView(DropShelfController &controller, QWidget *parent = nullptr);

    ToggleRow *enabledRow() const { return m_enabled; }
    ToggleRow *shakeRow() const { return m_shake; }
    SettingsRow *statusDropRow() const { return m_statusDrop; }
    ToggleRow *removeAfterDragRow() const { return m_removeAfterDrag; }
    ToggleRow *closeWhenEmptyRow() const { return m_closeWhenEmpty; }
    SegmentedPicker *sensitivityPicker() const { return m_sensitivity; }
    SegmentedPicker *modePicker() const { return m_mode; }
    CopyMoveSwitch *moveSwitch() const { return m_move; }
    QPushButton *newShelfButton() const { return m_newShelf; }
    QPushButton *closeAllButton() const { return m_closeAll; }
    SettingsRow *openShelvesRow() const { return m_openRow; }
    SettingsCard *openingCard() const { return m_openingCard; }
    StatusPill *shakePill() const { return m_pill; }

private:
    SettingsCard *makeGeneralCard();
    SettingsCard *makeOpeningCard();
    SettingsCard *makeBehaviourCard();
    SettingsCard *makeStepsCard();
    ToggleRow *toggle(const QString &title, const QString &subtitle, const QString &symbol, int key);
    void refresh();

    DropShelfController &m_controller;
    ToggleRow *m_enabled = nullptr;
    ToggleRow *m_shake = nullptr;
    SettingsRow *m_statusDrop = nullptr; // a notice: tray hosts here deliver no drops
    ToggleRow *m_removeAfterDrag = nullptr;
    ToggleRow *m_closeWhenEmpty = nullptr;
    SegmentedPicker *m_sensitivity = nullptr;
    SegmentedPicker *m_mode = nullptr;
    CopyMoveSwitch *m_move = nullptr;
    QPushButton *m_newShelf = nullptr;
    QPushButton *m_closeAll = nullptr;
    SettingsRow *m_openRow = nullptr;
    SettingsCard *m_openingCard = nullptr;
    SettingsRow *m_pillRow = nullptr;
    QWidget *m_pillHolder = nullptr;
    StatusPill *m_pill = nullptr;
};

} // namespace qb
