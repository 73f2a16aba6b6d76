#pragma once

#include "ConvertOutcome.h"
#include "DesktopAvailability.h"
#include "DonutModel.h"
#include "DonutPanelWindow.h"
#include "DonutSegments.h"
#include "DonutTrigger.h"
#include "FileConverter.h"
#include "LiveText.h"
#include "Scheduler.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace qb {

class AppSettings;
class Engines;

// Where conversion runs report: the program hands in the shared result panel.
struct DonutResultPanel {
    // `cancel` stops the run; the panel offers it while the run works.
    // The target's name is made again when the interface language changes.
    std::function<void(int count, const LiveText &target, const QString &detail, std::function<void()> cancel)> begin;
    std::function<ProgressReporter()> progress;
    std::function<void(const ConvertOutcome &outcome, const LiveText &target)> finish;
    // An information message: no segment for the dragged files.
    std::function<void(const LiveText &title, const LiveText &detail)> message;
};

// Runs the Donut: the trigger opens the ring at the pointer with the segments for the dragged
// files, follows the drag's mode, hides the ring 0.25 s after the drag ended, and acts on a
// drop: a conversion run in the background reporting to the result panel, or the compression
// dialog 0.15 s later. A ring hidden for 15 s releases its window. GUI thread.
class DonutController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DonutController)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY isShownChanged)
public:
    static constexpr Seconds kHideDelay = 250ms;
    static constexpr Seconds kTeardownDelay = 15s;
    static constexpr Seconds kCompressDelay = 150ms;
    static constexpr Seconds kReliefDelay = 1.5s;

    static DonutController &shared();
    DonutController(AppSettings &settings, Engines &engines, InputMonitor &monitor, DragProbe &probe,
                    QObject *parent = nullptr);
    ~DonutController() override;

    static void setPanelFactory(DonutPanelFactory factory);
    void setResultPanel(DonutResultPanel panel);
    // Opens the compression dialog; the shared dialog's by default.
    void setCompressOpener(std::function<void(const QStringList &paths, std::optional<ArchiveFormat> format)> open);
    // Shows results in the file manager (the reveal setting); the desktop's by default.
    void setRevealer(std::function<void(const QList<QUrl> &)> reveal);
    // The conversions runs hand files to (tests); the standard ones by default.
    void setRoutes(const ConversionRoutes &routes);

    bool isActive() const { return m_isActive; }
    bool isShown() const { return m_isShown; }
    // Why the trigger does not listen while the Donut is switched on; empty when it does.
    QString inactiveReason() const { return m_inactiveReason; }
    DonutTrigger &trigger() { return m_trigger; }
    DonutModel &model() { return m_model; }
    DonutPanelWindow *panel() const { return m_panel.get(); }
    DonutMode mode() const { return m_mode; }
    bool isHidePending() const { return m_hideWork.isActive(); }
    bool isTeardownPending() const { return m_teardownWork.isActive(); }

    // Starts the trigger when the Donut is switched on and the session allows it, otherwise
    // stops it and hides the ring.
    void apply();
    void hide();
    void fire(const QList<QUrl> &urls, DonutMode mode);
    void modeChanged(DonutMode mode);
    void dragEnded();
    void drop(int index, const QList<QUrl> &urls);
    void compress(std::optional<ArchiveFormat> format, const QList<QUrl> &urls);
    void convert(const QList<QUrl> &urls, const ConvertPreset &preset, bool replace);
    DonutSegments segments(const QList<QUrl> &urls, DonutMode mode) const;

signals:
    void isActiveChanged(bool active);
    void isShownChanged(bool shown);
    // A conversion run ended and was reported.
    void runFinished(const qb::ConvertOutcome &outcome);

private:
    void setShown(bool shown);
    void teardown();
    void showNoSegmentMessage(const QList<QUrl> &urls);
    // The shown ring's segments made again for its files and mode.
    void remakeSegments();
    void finishRun(const ConvertOutcome &outcome, const LiveText &target, bool showHUD, bool reveal);

    AppSettings &m_settings;
    Engines &m_engines;
    InputMonitor &m_monitor;
    DonutTrigger m_trigger;
    DonutModel m_model;
    std::unique_ptr<DonutPanelWindow> m_panel;
    ScheduledTask m_hideWork;
    ScheduledTask m_teardownWork;
    DonutResultPanel m_resultPanel;
    std::function<void(const QStringList &, std::optional<ArchiveFormat>)> m_openCompress;
    std::function<void(const QList<QUrl> &)> m_reveal;
    std::shared_ptr<const ConversionRoutes> m_routes;
    bool m_isActive = false;
    bool m_isShown = false;
    QString m_inactiveReason;
    DonutMode m_mode = DonutMode::keepOriginal;
    QList<QUrl> m_currentURLs;
};

} // namespace qb
