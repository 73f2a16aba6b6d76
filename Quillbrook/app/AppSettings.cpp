/*
 * Holds the program's settings in memory and writes each change through to a DefaultsStore. The
 * constructor reads every value once; afterwards the getters here work from the members and do not
 * go back to the store. A setter updates the member, emits its change signal and then writes the
 * store, in that order, so a slot that calls the getter sees the new value although the store has
 * not been written yet. Setters do not compare with the old value, so setting an equal one signals
 * and writes again. Two of them also call a hook at the end.
 */
#include "AppSettings.h"

#include "DefaultsStore.h"

namespace qb {

namespace Key = SettingsKey;

// Created on first use and never deleted, so it stays valid for code that runs late during
// shutdown.
AppSettings &AppSettings::shared()
{
    static AppSettings *instance = new AppSettings(DefaultsStore::standard());
    return *instance;
}

// The second argument of each read is the value used when the store has none. Loading goes
// straight into the members, so no signal or hook fires and no default is written back. Members
// initialize in declaration order, so m_store has to be declared ahead of the values read through
// it. Any other store can be passed in place of the standard one, and it must outlive this object
// because only a reference is kept.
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

// The raw number is checked on reading, not on loading or setting. One that matches no choice
// gives finder here, while the raw member and the store keep the number as it was.
QSStartLocation AppSettings::qsStartLocation() const
{
    return choiceFromRaw<QSStartLocation>(m_qsStartLocationRaw).value_or(QSStartLocation::finder);
}

// Works like qsStartLocation, with medium for an unmatched number.
TLThumbSize AppSettings::tlThumbSize() const
{
    return choiceFromRaw<TLThumbSize>(m_tlThumbSizeRaw).value_or(TLThumbSize::medium);
}

// An unmatched number gives medium here too, so callers never have to handle a missing choice.
DSShakeSensitivity AppSettings::dsShakeSensitivity() const
{
    return choiceFromRaw<DSShakeSensitivity>(m_dsShakeSensitivityRaw).value_or(DSShakeSensitivity::medium);
}

// The hook, if one is installed, runs last and gets the value directly. By then the member, the
// listeners and the store have all been given it.
void AppSettings::setQsTypeInFinder(bool value)
{
    m_qsTypeInFinder = value;
    emit qsTypeInFinderChanged();
    m_store.setBool(Key::qsTypeInFinder, value);
    if (m_typeInFinderHook)
        m_typeInFinderHook(value);
}

void AppSettings::setQsIncludeSubfolders(bool value)
{
    m_qsIncludeSubfolders = value;
    emit qsIncludeSubfoldersChanged();
    m_store.setBool(Key::qsIncludeSubfolders, value);
}

void AppSettings::setQsSyncFinderSelection(bool value)
{
    m_qsSyncFinderSelection = value;
    emit qsSyncFinderSelectionChanged();
    m_store.setBool(Key::qsSyncFinderSelection, value);
}

void AppSettings::setQsFinderFollowsPanel(bool value)
{
    m_qsFinderFollowsPanel = value;
    emit qsFinderFollowsPanelChanged();
    m_store.setBool(Key::qsFinderFollowsPanel, value);
}

void AppSettings::setQsPanelFollowsFinder(bool value)
{
    m_qsPanelFollowsFinder = value;
    emit qsPanelFollowsFinderChanged();
    m_store.setBool(Key::qsPanelFollowsFinder, value);
}

// Takes any number unchecked; qsStartLocation() turns it into a choice. A listener interested in
// that choice has to watch this raw signal.
void AppSettings::setQsStartLocationRaw(qint64 value)
{
    m_qsStartLocationRaw = value;
    emit qsStartLocationRawChanged();
    m_store.setInteger(Key::qsStartLocationRaw, value);
}

// The number is kept as given, with no clamping, so zero or a negative value also reaches the
// readers.
void AppSettings::setQsMaxResults(qint64 value)
{
    m_qsMaxResults = value;
    emit qsMaxResultsChanged();
    m_store.setInteger(Key::qsMaxResults, value);
}

// This hook takes no argument, so it has to read the interval back from the settings. That works
// because the member is set before the hook is called.
void AppSettings::setQsAutoRescanHours(qint64 value)
{
    m_qsAutoRescanHours = value;
    emit qsAutoRescanHoursChanged();
    m_store.setInteger(Key::qsAutoRescanHours, value);
    if (m_autoRescanHook)
        m_autoRescanHook();
}

void AppSettings::setTlPreviewEnabled(bool value)
{
    m_tlPreviewEnabled = value;
    emit tlPreviewEnabledChanged();
    m_store.setBool(Key::tlPreviewEnabled, value);
}

void AppSettings::setTlSwitcherEnabled(bool value)
{
    m_tlSwitcherEnabled = value;
    emit tlSwitcherEnabledChanged();
    m_store.setBool(Key::tlSwitcherEnabled, value);
}

void AppSettings::setTlPeekEnabled(bool value)
{
    m_tlPeekEnabled = value;
    emit tlPeekEnabledChanged();
    m_store.setBool(Key::tlPeekEnabled, value);
}

void AppSettings::setTlHoverDelay(double value)
{
    m_tlHoverDelay = value;
    emit tlHoverDelayChanged();
    m_store.setDouble(Key::tlHoverDelay, value);
}

// A number with no matching size is still stored and signalled; only tlThumbSize() replaces it
// with medium.
void AppSettings::setTlThumbSizeRaw(qint64 value)
{
    m_tlThumbSizeRaw = value;
    emit tlThumbSizeRawChanged();
    m_store.setInteger(Key::tlThumbSizeRaw, value);
}

// Touches this switch alone. The other ds values keep their state while it is off and apply again
// unchanged when it is turned back on.
void AppSettings::setDsEnabled(bool value)
{
    m_dsEnabled = value;
    emit dsEnabledChanged();
    m_store.setBool(Key::dsEnabled, value);
}

void AppSettings::setDsShakeEnabled(bool value)
{
    m_dsShakeEnabled = value;
    emit dsShakeEnabledChanged();
    m_store.setBool(Key::dsShakeEnabled, value);
}

// As with the other raw choices, validation waits until dsShakeSensitivity() is called.
void AppSettings::setDsShakeSensitivityRaw(qint64 value)
{
    m_dsShakeSensitivityRaw = value;
    emit dsShakeSensitivityRawChanged();
    m_store.setInteger(Key::dsShakeSensitivityRaw, value);
}

void AppSettings::setDsStatusItemDrop(bool value)
{
    m_dsStatusItemDrop = value;
    emit dsStatusItemDropChanged();
    m_store.setBool(Key::dsStatusItemDrop, value);
}

void AppSettings::setDsRemoveAfterDragOut(bool value)
{
    m_dsRemoveAfterDragOut = value;
    emit dsRemoveAfterDragOutChanged();
    m_store.setBool(Key::dsRemoveAfterDragOut, value);
}

void AppSettings::setDsAdvancedMode(bool value)
{
    m_dsAdvancedMode = value;
    emit dsAdvancedModeChanged();
    m_store.setBool(Key::dsAdvancedMode, value);
}

void AppSettings::setDsMoveMode(bool value)
{
    m_dsMoveMode = value;
    emit dsMoveModeChanged();
    m_store.setBool(Key::dsMoveMode, value);
}

void AppSettings::setDsCloseWhenEmpty(bool value)
{
    m_dsCloseWhenEmpty = value;
    emit dsCloseWhenEmptyChanged();
    m_store.setBool(Key::dsCloseWhenEmpty, value);
}

void AppSettings::setDnEnabled(bool value)
{
    m_dnEnabled = value;
    emit dnEnabledChanged();
    m_store.setBool(Key::dnEnabled, value);
}

void AppSettings::setDnRevealResult(bool value)
{
    m_dnRevealResult = value;
    emit dnRevealResultChanged();
    m_store.setBool(Key::dnRevealResult, value);
}

void AppSettings::setDnShowHUD(bool value)
{
    m_dnShowHUD = value;
    emit dnShowHUDChanged();
    m_store.setBool(Key::dnShowHUD, value);
}

// The fraction is passed on exactly as given, with no limit to 0–1; the default is 0.85.
void AppSettings::setDnJPEGQuality(double value)
{
    m_dnJPEGQuality = value;
    emit dnJPEGQualityChanged();
    m_store.setDouble(Key::dnJPEGQuality, value);
}

// Any string is accepted. The default zip applies only when loading finds no stored value, not
// when an unknown format is set here.
void AppSettings::setDnArchiveFormat(const QString &value)
{
    m_dnArchiveFormat = value;
    emit dnArchiveFormatChanged();
    m_store.setString(Key::dnArchiveFormat, value);
}

void AppSettings::setDnArchiveMethod(qint64 value)
{
    m_dnArchiveMethod = value;
    emit dnArchiveMethodChanged();
    m_store.setInteger(Key::dnArchiveMethod, value);
}

// Turning splitting off leaves the split value and unit as they are, so turning it on again brings
// back the earlier size.
void AppSettings::setDnArchiveSplitOn(bool value)
{
    m_dnArchiveSplitOn = value;
    emit dnArchiveSplitOnChanged();
    m_store.setBool(Key::dnArchiveSplitOn, value);
}

void AppSettings::setDnArchiveSplitValue(double value)
{
    m_dnArchiveSplitValue = value;
    emit dnArchiveSplitValueChanged();
    m_store.setDouble(Key::dnArchiveSplitValue, value);
}

// Value and unit are set and signalled separately. Changing 100 in one unit to 2 in another passes
// through a mixed pair, which a listener to either signal can see between the two calls.
void AppSettings::setDnArchiveSplitUnit(qint64 value)
{
    m_dnArchiveSplitUnit = value;
    emit dnArchiveSplitUnitChanged();
    m_store.setInteger(Key::dnArchiveSplitUnit, value);
}

// Replaces the whole list. To disable one more preset, read the current list, append to it and
// pass the result back.
void AppSettings::setDnDisabledPresets(const QStringList &value)
{
    m_dnDisabledPresets = value;
    emit dnDisabledPresetsChanged();
    m_store.setStringList(Key::dnDisabledPresets, value);
}

} // namespace qb
