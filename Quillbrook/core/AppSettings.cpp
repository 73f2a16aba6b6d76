#include "AppSettings.h"

#include "DefaultsStore.h"

namespace qb {

namespace Key = SettingsKey;

AppSettings &AppSettings::shared()
{
    static AppSettings *instance = new AppSettings(DefaultsStore::standard());
    return *instance;
}

AppSettings::AppSettings(DefaultsStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_qsTypeInFinder(m_store.boolValue(Key::qsTypeInFinder, true))
    , m_qsIncludeSubfolders(m_store.boolValue(Key::qsIncludeSubfolders, true))
    , m_qsSyncFinderSelection(m_store.boolValue(Key::qsSyncFinderSelection, true))
    , m_qsFinderFollowsPanel(m_store.boolValue(Key::qsFinderFollowsPanel, true))
    , m_qsPanelFollowsFinder(m_store.boolValue(Key::qsPanelFollowsFinder, true))
    , m_qsStartLocationRaw(m_store.integer(Key::qsStartLocationRaw, 0))
    , m_qsMaxResults(m_store.integer(Key::qsMaxResults, 300))
    , m_qsAutoRescanHours(m_store.integer(Key::qsAutoRescanHours, 6))
    , m_tlPreviewEnabled(m_store.boolValue(Key::tlPreviewEnabled, true))
    , m_tlSwitcherEnabled(m_store.boolValue(Key::tlSwitcherEnabled, true))
    , m_tlPeekEnabled(m_store.boolValue(Key::tlPeekEnabled, true))
    , m_tlHoverDelay(m_store.doubleValue(Key::tlHoverDelay, 0.18))
    , m_tlThumbSizeRaw(m_store.integer(Key::tlThumbSizeRaw, 1))
    , m_dsEnabled(m_store.boolValue(Key::dsEnabled, true))
    , m_dsShakeEnabled(m_store.boolValue(Key::dsShakeEnabled, true))
    , m_dsShakeSensitivityRaw(m_store.integer(Key::dsShakeSensitivityRaw, 1))
    , m_dsStatusItemDrop(m_store.boolValue(Key::dsStatusItemDrop, true))
    , m_dsRemoveAfterDragOut(m_store.boolValue(Key::dsRemoveAfterDragOut, false))
    , m_dsAdvancedMode(m_store.boolValue(Key::dsAdvancedMode, false))
    , m_dsMoveMode(m_store.boolValue(Key::dsMoveMode, false))
    , m_dsCloseWhenEmpty(m_store.boolValue(Key::dsCloseWhenEmpty, true))
    , m_dnEnabled(m_store.boolValue(Key::dnEnabled, true))
    , m_dnRevealResult(m_store.boolValue(Key::dnRevealResult, false))
    , m_dnShowHUD(m_store.boolValue(Key::dnShowHUD, true))
    , m_dnJPEGQuality(m_store.doubleValue(Key::dnJPEGQuality, 0.85))
    , m_dnArchiveFormat(m_store.stringIfPresent(Key::dnArchiveFormat).value_or(QStringLiteral("zip")))
    , m_dnArchiveMethod(m_store.integer(Key::dnArchiveMethod, 3))
    , m_dnArchiveSplitOn(m_store.boolValue(Key::dnArchiveSplitOn, false))
    , m_dnArchiveSplitValue(m_store.doubleValue(Key::dnArchiveSplitValue, 100))
    , m_dnArchiveSplitUnit(m_store.integer(Key::dnArchiveSplitUnit, 0))
    , m_dnDisabledPresets(m_store.stringList(Key::dnDisabledPresets).value_or(QStringList()))
{
}

namespace {
void write(DefaultsStore &store, const QString &key, bool value) { store.setBool(key, value); }
void write(DefaultsStore &store, const QString &key, qint64 value) { store.setInteger(key, value); }
void write(DefaultsStore &store, const QString &key, double value) { store.setDouble(key, value); }
void write(DefaultsStore &store, const QString &key, const QString &value) { store.setString(key, value); }
void write(DefaultsStore &store, const QString &key, const QStringList &value) { store.setStringList(key, value); }
} // namespace

// Every setter notifies and writes, also when the value did not change.
template<typename T>
void AppSettings::assign(T &member, const T &value, void (AppSettings::*changed)(), const QString &key)
{
    member = value;
    emit (this->*changed)();
    write(m_store, key, value);
}

QSStartLocation AppSettings::qsStartLocation() const
{
    return choiceFromRaw<QSStartLocation>(m_qsStartLocationRaw).value_or(QSStartLocation::finder);
}

TLThumbSize AppSettings::tlThumbSize() const
{
    return choiceFromRaw<TLThumbSize>(m_tlThumbSizeRaw).value_or(TLThumbSize::medium);
}

DSShakeSensitivity AppSettings::dsShakeSensitivity() const
{
    return choiceFromRaw<DSShakeSensitivity>(m_dsShakeSensitivityRaw).value_or(DSShakeSensitivity::medium);
}

void AppSettings::setQsTypeInFinder(bool value)
{
    assign(m_qsTypeInFinder, value, &AppSettings::qsTypeInFinderChanged, Key::qsTypeInFinder);
    if (m_typeInFinderHook)
        m_typeInFinderHook(value);
}

void AppSettings::setQsIncludeSubfolders(bool value)
{
    assign(m_qsIncludeSubfolders, value, &AppSettings::qsIncludeSubfoldersChanged, Key::qsIncludeSubfolders);
}

void AppSettings::setQsSyncFinderSelection(bool value)
{
    assign(m_qsSyncFinderSelection, value, &AppSettings::qsSyncFinderSelectionChanged, Key::qsSyncFinderSelection);
}

void AppSettings::setQsFinderFollowsPanel(bool value)
{
    assign(m_qsFinderFollowsPanel, value, &AppSettings::qsFinderFollowsPanelChanged, Key::qsFinderFollowsPanel);
}

void AppSettings::setQsPanelFollowsFinder(bool value)
{
    assign(m_qsPanelFollowsFinder, value, &AppSettings::qsPanelFollowsFinderChanged, Key::qsPanelFollowsFinder);
}

void AppSettings::setQsStartLocationRaw(qint64 value)
{
    assign(m_qsStartLocationRaw, value, &AppSettings::qsStartLocationRawChanged, Key::qsStartLocationRaw);
}

void AppSettings::setQsMaxResults(qint64 value)
{
    assign(m_qsMaxResults, value, &AppSettings::qsMaxResultsChanged, Key::qsMaxResults);
}

void AppSettings::setQsAutoRescanHours(qint64 value)
{
    assign(m_qsAutoRescanHours, value, &AppSettings::qsAutoRescanHoursChanged, Key::qsAutoRescanHours);
    if (m_autoRescanHook)
        m_autoRescanHook();
}

void AppSettings::setTlPreviewEnabled(bool value)
{
    assign(m_tlPreviewEnabled, value, &AppSettings::tlPreviewEnabledChanged, Key::tlPreviewEnabled);
}

void AppSettings::setTlSwitcherEnabled(bool value)
{
    assign(m_tlSwitcherEnabled, value, &AppSettings::tlSwitcherEnabledChanged, Key::tlSwitcherEnabled);
}

void AppSettings::setTlPeekEnabled(bool value)
{
    assign(m_tlPeekEnabled, value, &AppSettings::tlPeekEnabledChanged, Key::tlPeekEnabled);
}

void AppSettings::setTlHoverDelay(double value)
{
    assign(m_tlHoverDelay, value, &AppSettings::tlHoverDelayChanged, Key::tlHoverDelay);
}

void AppSettings::setTlThumbSizeRaw(qint64 value)
{
    assign(m_tlThumbSizeRaw, value, &AppSettings::tlThumbSizeRawChanged, Key::tlThumbSizeRaw);
}

void AppSettings::setDsEnabled(bool value)
{
    assign(m_dsEnabled, value, &AppSettings::dsEnabledChanged, Key::dsEnabled);
}

void AppSettings::setDsShakeEnabled(bool value)
{
    assign(m_dsShakeEnabled, value, &AppSettings::dsShakeEnabledChanged, Key::dsShakeEnabled);
}

void AppSettings::setDsShakeSensitivityRaw(qint64 value)
{
    assign(m_dsShakeSensitivityRaw, value, &AppSettings::dsShakeSensitivityRawChanged, Key::dsShakeSensitivityRaw);
}

void AppSettings::setDsStatusItemDrop(bool value)
{
    assign(m_dsStatusItemDrop, value, &AppSettings::dsStatusItemDropChanged, Key::dsStatusItemDrop);
}

void AppSettings::setDsRemoveAfterDragOut(bool value)
{
    assign(m_dsRemoveAfterDragOut, value, &AppSettings::dsRemoveAfterDragOutChanged, Key::dsRemoveAfterDragOut);
}

void AppSettings::setDsAdvancedMode(bool value)
{
    assign(m_dsAdvancedMode, value, &AppSettings::dsAdvancedModeChanged, Key::dsAdvancedMode);
}

void AppSettings::setDsMoveMode(bool value)
{
    assign(m_dsMoveMode, value, &AppSettings::dsMoveModeChanged, Key::dsMoveMode);
}

void AppSettings::setDsCloseWhenEmpty(bool value)
{
    assign(m_dsCloseWhenEmpty, value, &AppSettings::dsCloseWhenEmptyChanged, Key::dsCloseWhenEmpty);
}

void AppSettings::setDnEnabled(bool value)
{
    assign(m_dnEnabled, value, &AppSettings::dnEnabledChanged, Key::dnEnabled);
}

void AppSettings::setDnRevealResult(bool value)
{
    assign(m_dnRevealResult, value, &AppSettings::dnRevealResultChanged, Key::dnRevealResult);
}

void AppSettings::setDnShowHUD(bool value)
{
    assign(m_dnShowHUD, value, &AppSettings::dnShowHUDChanged, Key::dnShowHUD);
}

void AppSettings::setDnJPEGQuality(double value)
{
    assign(m_dnJPEGQuality, value, &AppSettings::dnJPEGQualityChanged, Key::dnJPEGQuality);
}

void AppSettings::setDnArchiveFormat(const QString &value)
{
    assign(m_dnArchiveFormat, value, &AppSettings::dnArchiveFormatChanged, Key::dnArchiveFormat);
}

void AppSettings::setDnArchiveMethod(qint64 value)
{
    assign(m_dnArchiveMethod, value, &AppSettings::dnArchiveMethodChanged, Key::dnArchiveMethod);
}

void AppSettings::setDnArchiveSplitOn(bool value)
{
    assign(m_dnArchiveSplitOn, value, &AppSettings::dnArchiveSplitOnChanged, Key::dnArchiveSplitOn);
}

void AppSettings::setDnArchiveSplitValue(double value)
{
    assign(m_dnArchiveSplitValue, value, &AppSettings::dnArchiveSplitValueChanged, Key::dnArchiveSplitValue);
}

void AppSettings::setDnArchiveSplitUnit(qint64 value)
{
    assign(m_dnArchiveSplitUnit, value, &AppSettings::dnArchiveSplitUnitChanged, Key::dnArchiveSplitUnit);
}

void AppSettings::setDnDisabledPresets(const QStringList &value)
{
    assign(m_dnDisabledPresets, value, &AppSettings::dnDisabledPresetsChanged, Key::dnDisabledPresets);
}

} // namespace qb
