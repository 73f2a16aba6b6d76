/*
 * Declares the General pane and the tile it shows for a feature. The pane keeps plain pointers to
 * the rows, labels and buttons it works on, and its getters hand those same widgets out, so a
 * caller reads or drives the live controls. The tile carries its own copy of the feature's data
 * and reports a click through a signal, which leaves the reaction to whoever connects to it.
 */
#pragma once

#include "AppLanguage.h"
#include "FeatureOverview.h"
#include "Scheduler.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace qb {

class FeatureTileView;
class PermissionRow;
class SettingsCard;
class ToggleRow;

// The General pane: the features at a glance, the interface language, launch at login, the
// permissions and the program's memory with the free-now button.
class GeneralSettingsView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr Seconds kTickInterval = 2s;
    // Given in milliseconds, so Seconds has to hold fractions: this is 0.6 of a second, which a
    // whole-second type would not accept without a cast.
    static constexpr Seconds kPurgeReportDelay = 600ms;
    explicit GeneralSettingsView(QWidget *parent = nullptr);

    QList<FeatureTileView *> tiles() const { return m_tiles; }
    QMap<AppLanguage, QPushButton *> languageButtons() const { return m_languageButtons; }
    ToggleRow *loginRow() const { return m_loginRow; }
    QWidget *approvalRow() const { return m_approvalRow; }
    SettingsCard *startupCard() const { return m_startupCard; }
    QList<PermissionRow *> permissionRows() const { return m_permissionRows; }
    QLabel *memoryLabel() const { return m_memoryLabel; }
    QPushButton *purgeButton() const { return m_purgeButton; }
    // No value is distinct from an empty text, so test the optional before reading it.
    std::optional<QString> purgeMessage() const { return m_purgeMessage; }
    void chooseLanguage(AppLanguage language);
    void purge();

private:
    SettingsCard *makeOverviewCard();
    SettingsCard *makeLanguageCard();
    SettingsCard *makeStartupCard();
    SettingsCard *makePermissionsCard();
    SettingsCard *makeMemoryCard();
    void refreshTiles();
    void refreshStartup();
    void refreshPermissions();
    void tick();

    QList<FeatureTileView *> m_tiles;
    QMap<AppLanguage, QPushButton *> m_languageButtons;
    SettingsCard *m_startupCard = nullptr;
    ToggleRow *m_loginRow = nullptr;
    // A QPointer turns null by itself when its widget is destroyed, so the approval row and its
    // divider can go away while the pane lives on. approvalRow() then returns null, and callers
    // must check for that.
    QPointer<QWidget> m_approvalRow;
    QPointer<QWidget> m_approvalDivider;
    SettingsCard *m_permissionsCard = nullptr;
    QList<PermissionRow *> m_permissionRows;
    QList<QWidget *> m_permissionWidgets;
    QLabel *m_memoryLabel = nullptr;
    class SettingsRow *m_purgeRow = nullptr;
    QPushButton *m_purgeButton = nullptr;
    QString m_memory;
    std::optional<QString> m_purgeMessage;
    ScheduledTask m_timer;
};

// One feature's tile in the overview: tile, title, state dot and text; a click opens its pane.
class FeatureTileView final : public QWidget
{
    Q_OBJECT
public:
    explicit FeatureTileView(const FeatureTile &tile, QWidget *parent = nullptr);
    void setTile(const FeatureTile &tile);
    FeatureTile tile() const { return m_tile; }
    QString stateText() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FeatureTile m_tile;
    // Neither this pointer nor m_dot has a default value, so the constructor has to set both
    // before anything reads them.
    QLabel *m_state;
    class StateDot *m_dot;
};

} // namespace qb
