#pragma once

#include <QObject>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

namespace qb {

class DefaultsStore;

enum class QSStartLocation { finder = 0, home = 1, global = 2 };
enum class TLThumbSize { small = 0, medium = 1, large = 2 };
enum class DSShakeSensitivity { low = 0, medium = 1, high = 2 };

// Building a choice from a stored raw value accepts exactly 0, 1 and 2.
template<typename E>
std::optional<E> choiceFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return E(raw);
}

namespace SettingsKey {
    inline const QString qsTypeInFinder = QStringLiteral("qs.typeInFinder");
    inline const QString qsIncludeSubfolders = QStringLiteral("qs.includeSubfolders");
    inline const QString qsSyncFinderSelection = QStringLiteral("qs.syncFinderSelection");
    inline const QString qsFinderFollowsPanel = QStringLiteral("qs.finderFollows");
    inline const QString qsPanelFollowsFinder = QStringLiteral("qs.followFinder");
    inline const QString qsStartLocationRaw = QStringLiteral("qs.startLocation");
    inline const QString qsMaxResults = QStringLiteral("qs.maxResults");
    inline const QString qsAutoRescanHours = QStringLiteral("qs.autoRescanHours");
    inline const QString tlPreviewEnabled = QStringLiteral("tl.previewEnabled");
    inline const QString tlSwitcherEnabled = QStringLiteral("tl.switcherEnabled");
    inline const QString tlPeekEnabled = QStringLiteral("tl.peekEnabled");
    inline const QString tlHoverDelay = QStringLiteral("tl.hoverDelay");
    inline const QString tlThumbSizeRaw = QStringLiteral("tl.thumbSize");
    inline const QString dsEnabled = QStringLiteral("ds.enabled");
    inline const QString dsShakeEnabled = QStringLiteral("ds.shake");
    inline const QString dsShakeSensitivityRaw = QStringLiteral("ds.shakeSensitivity");
    inline const QString dsStatusItemDrop = QStringLiteral("ds.statusDrop");
    inline const QString dsRemoveAfterDragOut = QStringLiteral("ds.removeAfterDrag");
    inline const QString dsAdvancedMode = QStringLiteral("ds.advancedMode");
    inline const QString dsMoveMode = QStringLiteral("ds.moveMode");
    inline const QString dsCloseWhenEmpty = QStringLiteral("ds.closeWhenEmpty");
    inline const QString dnEnabled = QStringLiteral("dn.enabled");
    inline const QString dnRevealResult = QStringLiteral("dn.reveal");
    inline const QString dnShowHUD = QStringLiteral("dn.hud");
    inline const QString dnJPEGQuality = QStringLiteral("dn.jpegQuality");
    inline const QString dnArchiveFormat = QStringLiteral("dn.archiveFormat");
    inline const QString dnArchiveMethod = QStringLiteral("dn.archiveMethod");
    inline const QString dnArchiveSplitOn = QStringLiteral("dn.archiveSplitOn");
    inline const QString dnArchiveSplitValue = QStringLiteral("dn.archiveSplitValue");
    inline const QString dnArchiveSplitUnit = QStringLiteral("dn.archiveSplitUnit");
    inline const QString dnDisabledPresets = QStringLiteral("dn.disabledPresets");
} // namespace SettingsKey

// The main program's feature settings. Each is read once from the defaults store when the
// object is created and written back at once by its setter, also when the value is unchanged.
class AppSettings final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool qsTypeInFinder READ qsTypeInFinder WRITE setQsTypeInFinder NOTIFY qsTypeInFinderChanged)
    Q_PROPERTY(bool qsIncludeSubfolders READ qsIncludeSubfolders WRITE setQsIncludeSubfolders NOTIFY qsIncludeSubfoldersChanged)
    Q_PROPERTY(bool qsSyncFinderSelection READ qsSyncFinderSelection WRITE setQsSyncFinderSelection NOTIFY qsSyncFinderSelectionChanged)
    Q_PROPERTY(bool qsFinderFollowsPanel READ qsFinderFollowsPanel WRITE setQsFinderFollowsPanel NOTIFY qsFinderFollowsPanelChanged)
    Q_PROPERTY(bool qsPanelFollowsFinder READ qsPanelFollowsFinder WRITE setQsPanelFollowsFinder NOTIFY qsPanelFollowsFinderChanged)
    Q_PROPERTY(qint64 qsStartLocationRaw READ qsStartLocationRaw WRITE setQsStartLocationRaw NOTIFY qsStartLocationRawChanged)
    Q_PROPERTY(qint64 qsMaxResults READ qsMaxResults WRITE setQsMaxResults NOTIFY qsMaxResultsChanged)
    Q_PROPERTY(qint64 qsAutoRescanHours READ qsAutoRescanHours WRITE setQsAutoRescanHours NOTIFY qsAutoRescanHoursChanged)
    Q_PROPERTY(bool tlPreviewEnabled READ tlPreviewEnabled WRITE setTlPreviewEnabled NOTIFY tlPreviewEnabledChanged)
    Q_PROPERTY(bool tlSwitcherEnabled READ tlSwitcherEnabled WRITE setTlSwitcherEnabled NOTIFY tlSwitcherEnabledChanged)
    Q_PROPERTY(bool tlPeekEnabled READ tlPeekEnabled WRITE setTlPeekEnabled NOTIFY tlPeekEnabledChanged)
    Q_PROPERTY(double tlHoverDelay READ tlHoverDelay WRITE setTlHoverDelay NOTIFY tlHoverDelayChanged)
    Q_PROPERTY(qint64 tlThumbSizeRaw READ tlThumbSizeRaw WRITE setTlThumbSizeRaw NOTIFY tlThumbSizeRawChanged)
    Q_PROPERTY(bool dsEnabled READ dsEnabled WRITE setDsEnabled NOTIFY dsEnabledChanged)
    Q_PROPERTY(bool dsShakeEnabled READ dsShakeEnabled WRITE setDsShakeEnabled NOTIFY dsShakeEnabledChanged)
    Q_PROPERTY(qint64 dsShakeSensitivityRaw READ dsShakeSensitivityRaw WRITE setDsShakeSensitivityRaw NOTIFY dsShakeSensitivityRawChanged)
    Q_PROPERTY(bool dsStatusItemDrop READ dsStatusItemDrop WRITE setDsStatusItemDrop NOTIFY dsStatusItemDropChanged)
    Q_PROPERTY(bool dsRemoveAfterDragOut READ dsRemoveAfterDragOut WRITE setDsRemoveAfterDragOut NOTIFY dsRemoveAfterDragOutChanged)
    Q_PROPERTY(bool dsAdvancedMode READ dsAdvancedMode WRITE setDsAdvancedMode NOTIFY dsAdvancedModeChanged)
    Q_PROPERTY(bool dsMoveMode READ dsMoveMode WRITE setDsMoveMode NOTIFY dsMoveModeChanged)
    Q_PROPERTY(bool dsCloseWhenEmpty READ dsCloseWhenEmpty WRITE setDsCloseWhenEmpty NOTIFY dsCloseWhenEmptyChanged)
    Q_PROPERTY(bool dnEnabled READ dnEnabled WRITE setDnEnabled NOTIFY dnEnabledChanged)
    Q_PROPERTY(bool dnRevealResult READ dnRevealResult WRITE setDnRevealResult NOTIFY dnRevealResultChanged)
    Q_PROPERTY(bool dnShowHUD READ dnShowHUD WRITE setDnShowHUD NOTIFY dnShowHUDChanged)
    Q_PROPERTY(double dnJPEGQuality READ dnJPEGQuality WRITE setDnJPEGQuality NOTIFY dnJPEGQualityChanged)
    Q_PROPERTY(QString dnArchiveFormat READ dnArchiveFormat WRITE setDnArchiveFormat NOTIFY dnArchiveFormatChanged)
    Q_PROPERTY(qint64 dnArchiveMethod READ dnArchiveMethod WRITE setDnArchiveMethod NOTIFY dnArchiveMethodChanged)
    Q_PROPERTY(bool dnArchiveSplitOn READ dnArchiveSplitOn WRITE setDnArchiveSplitOn NOTIFY dnArchiveSplitOnChanged)
    Q_PROPERTY(double dnArchiveSplitValue READ dnArchiveSplitValue WRITE setDnArchiveSplitValue NOTIFY dnArchiveSplitValueChanged)
    Q_PROPERTY(qint64 dnArchiveSplitUnit READ dnArchiveSplitUnit WRITE setDnArchiveSplitUnit NOTIFY dnArchiveSplitUnitChanged)
    Q_PROPERTY(QStringList dnDisabledPresets READ dnDisabledPresets WRITE setDnDisabledPresets NOTIFY dnDisabledPresetsChanged)

public:
    static AppSettings &shared();
    // A store of its own for tests; the program uses the shared instance on the standard store.
    explicit AppSettings(DefaultsStore &store, QObject *parent = nullptr);

    bool qsTypeInFinder() const { return m_qsTypeInFinder; }
    bool qsIncludeSubfolders() const { return m_qsIncludeSubfolders; }
    bool qsSyncFinderSelection() const { return m_qsSyncFinderSelection; }
    bool qsFinderFollowsPanel() const { return m_qsFinderFollowsPanel; }
    bool qsPanelFollowsFinder() const { return m_qsPanelFollowsFinder; }
    qint64 qsStartLocationRaw() const { return m_qsStartLocationRaw; }
    // Bound later as a 32-bit SQL limit: a stored 0, negative or huge value must not mean
    // "no limit" or overflow.
    qint64 qsMaxResults() const { return std::clamp<qint64>(m_qsMaxResults, 1, 2000); }
    qint64 qsAutoRescanHours() const { return m_qsAutoRescanHours; }
    bool tlPreviewEnabled() const { return m_tlPreviewEnabled; }
    bool tlSwitcherEnabled() const { return m_tlSwitcherEnabled; }
    bool tlPeekEnabled() const { return m_tlPeekEnabled; }
    double tlHoverDelay() const { return m_tlHoverDelay; }
    qint64 tlThumbSizeRaw() const { return m_tlThumbSizeRaw; }
    bool dsEnabled() const { return m_dsEnabled; }
    bool dsShakeEnabled() const { return m_dsShakeEnabled; }
    qint64 dsShakeSensitivityRaw() const { return m_dsShakeSensitivityRaw; }
    bool dsStatusItemDrop() const { return m_dsStatusItemDrop; }
    bool dsRemoveAfterDragOut() const { return m_dsRemoveAfterDragOut; }
    bool dsAdvancedMode() const { return m_dsAdvancedMode; }
    bool dsMoveMode() const { return m_dsMoveMode; }
    bool dsCloseWhenEmpty() const { return m_dsCloseWhenEmpty; }
    bool dnEnabled() const { return m_dnEnabled; }
    bool dnRevealResult() const { return m_dnRevealResult; }
    bool dnShowHUD() const { return m_dnShowHUD; }
    double dnJPEGQuality() const { return m_dnJPEGQuality; }
    QString dnArchiveFormat() const { return m_dnArchiveFormat; }
    qint64 dnArchiveMethod() const { return m_dnArchiveMethod; }
    bool dnArchiveSplitOn() const { return m_dnArchiveSplitOn; }
    double dnArchiveSplitValue() const { return m_dnArchiveSplitValue; }
    qint64 dnArchiveSplitUnit() const { return m_dnArchiveSplitUnit; }
    QStringList dnDisabledPresets() const { return m_dnDisabledPresets; }

    QSStartLocation qsStartLocation() const;
    TLThumbSize tlThumbSize() const;
    DSShakeSensitivity dsShakeSensitivity() const;

    void setQsTypeInFinder(bool value);
    void setQsIncludeSubfolders(bool value);
    void setQsSyncFinderSelection(bool value);
    void setQsFinderFollowsPanel(bool value);
    void setQsPanelFollowsFinder(bool value);
    void setQsStartLocationRaw(qint64 value);
    void setQsMaxResults(qint64 value);
    void setQsAutoRescanHours(qint64 value);
    void setTlPreviewEnabled(bool value);
    void setTlSwitcherEnabled(bool value);
    void setTlPeekEnabled(bool value);
    void setTlHoverDelay(double value);
    void setTlThumbSizeRaw(qint64 value);
    void setDsEnabled(bool value);
    void setDsShakeEnabled(bool value);
    void setDsShakeSensitivityRaw(qint64 value);
    void setDsStatusItemDrop(bool value);
    void setDsRemoveAfterDragOut(bool value);
    void setDsAdvancedMode(bool value);
    void setDsMoveMode(bool value);
    void setDsCloseWhenEmpty(bool value);
    void setDnEnabled(bool value);
    void setDnRevealResult(bool value);
    void setDnShowHUD(bool value);
    void setDnJPEGQuality(double value);
    void setDnArchiveFormat(const QString &value);
    void setDnArchiveMethod(qint64 value);
    void setDnArchiveSplitOn(bool value);
    void setDnArchiveSplitValue(double value);
    void setDnArchiveSplitUnit(qint64 value);
    void setDnDisabledPresets(const QStringList &value);

    // Side effects of two setters, connected by the subsystems they reach.
    void setTypeInFinderHook(std::function<void(bool)> hook) { m_typeInFinderHook = std::move(hook); }
    void setAutoRescanHook(std::function<void()> hook) { m_autoRescanHook = std::move(hook); }

signals:
    void qsTypeInFinderChanged();
    void qsIncludeSubfoldersChanged();
    void qsSyncFinderSelectionChanged();
    void qsFinderFollowsPanelChanged();
    void qsPanelFollowsFinderChanged();
    void qsStartLocationRawChanged();
    void qsMaxResultsChanged();
    void qsAutoRescanHoursChanged();
    void tlPreviewEnabledChanged();
    void tlSwitcherEnabledChanged();
    void tlPeekEnabledChanged();
    void tlHoverDelayChanged();
    void tlThumbSizeRawChanged();
    void dsEnabledChanged();
    void dsShakeEnabledChanged();
    void dsShakeSensitivityRawChanged();
    void dsStatusItemDropChanged();
    void dsRemoveAfterDragOutChanged();
    void dsAdvancedModeChanged();
    void dsMoveModeChanged();
    void dsCloseWhenEmptyChanged();
    void dnEnabledChanged();
    void dnRevealResultChanged();
    void dnShowHUDChanged();
    void dnJPEGQualityChanged();
    void dnArchiveFormatChanged();
    void dnArchiveMethodChanged();
    void dnArchiveSplitOnChanged();
    void dnArchiveSplitValueChanged();
    void dnArchiveSplitUnitChanged();
    void dnDisabledPresetsChanged();

private:
    template<typename T>
    void assign(T &member, const T &value, void (AppSettings::*changed)(), const QString &key);

    DefaultsStore &m_store;
    bool m_qsTypeInFinder;
    bool m_qsIncludeSubfolders;
    bool m_qsSyncFinderSelection;
    bool m_qsFinderFollowsPanel;
    bool m_qsPanelFollowsFinder;
    qint64 m_qsStartLocationRaw;
    qint64 m_qsMaxResults;
    qint64 m_qsAutoRescanHours;
    bool m_tlPreviewEnabled;
    bool m_tlSwitcherEnabled;
    bool m_tlPeekEnabled;
    double m_tlHoverDelay;
    qint64 m_tlThumbSizeRaw;
    bool m_dsEnabled;
    bool m_dsShakeEnabled;
    qint64 m_dsShakeSensitivityRaw;
    bool m_dsStatusItemDrop;
    bool m_dsRemoveAfterDragOut;
    bool m_dsAdvancedMode;
    bool m_dsMoveMode;
    bool m_dsCloseWhenEmpty;
    bool m_dnEnabled;
    bool m_dnRevealResult;
    bool m_dnShowHUD;
    double m_dnJPEGQuality;
    QString m_dnArchiveFormat;
    qint64 m_dnArchiveMethod;
    bool m_dnArchiveSplitOn;
    double m_dnArchiveSplitValue;
    qint64 m_dnArchiveSplitUnit;
    QStringList m_dnDisabledPresets;
    std::function<void(bool)> m_typeInFinderHook;
    std::function<void()> m_autoRescanHook;
};

} // namespace qb
