#pragma once

#include "ActiveDialog.h"
#include "AppSettings.h"
#include "ClickMonitor.h"
#include "DialogDetector.h"
#include "DialogNavigator.h"
#include "FinderEntry.h"
#include "FinderListing.h"
#include "HoverController.h"
#include "LocalizedText.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;

// The one controller of Open/Save-dialog navigation. It keeps the four "bk." settings, looks at
// the front program when the focus moves (and every 0.35 s while a dialog is tracked, or always
// where focus changes are not announced), tracks the Open or Save dialog of the front program (found in its interface tree
// on the detection queue, at most one job at a time) and moves that dialog to a folder. GUI
// thread.
class BrisknavState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool extendedDetection READ extendedDetection WRITE setExtendedDetection NOTIFY changed)
    Q_PROPERTY(bool coveredEnabled READ coveredEnabled WRITE setCoveredEnabled NOTIFY changed)
    Q_PROPERTY(bool hoverEnabled READ hoverEnabled WRITE setHoverEnabled NOTIFY changed)
    Q_PROPERTY(bool axTrusted READ axTrusted NOTIFY changed)
    Q_PROPERTY(bool tapActive READ tapActive NOTIFY changed)
    Q_PROPERTY(QString dialogAppName READ dialogAppName NOTIFY changed)
    Q_PROPERTY(QString lastMessage READ lastMessage NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString diagnostics READ diagnostics WRITE setDiagnostics NOTIFY changed)
public:
    static inline const QString detectQueueLabel = QStringLiteral("com.quillbrook.brisknav.detect");
    static constexpr Seconds kPollInterval = 350ms;
    // After a click on a hidden tab: how often and how long the file manager is asked whether it
    // shows the tab.
    static constexpr Seconds kTabShowPoll = 50ms;
    static constexpr Seconds kTabShowWait = 3s;
    // After a click on a window the file manager's listing did not hold or could not read (a
    // file manager busy with a big folder answers late): how often and how long it is read again.
    static constexpr Seconds kResolvePoll = 150ms;
    static constexpr Seconds kResolveWait = 4s;
    static constexpr Seconds kPollTolerance = 50ms;
    static constexpr std::chrono::milliseconds kDetectTimeout{250};

    static BrisknavState &shared();
    explicit BrisknavState(AppSettings &settings, QObject *parent = nullptr);
    ~BrisknavState() override;

    bool enabled() const;
    bool extendedDetection() const;
    bool coveredEnabled() const;
    bool hoverEnabled() const;
    // Each assignment is stored at once, also when the value did not change.
    void setEnabled(bool enabled);
    void setExtendedDetection(bool on);
    void setCoveredEnabled(bool on);
    void setHoverEnabled(bool on);

    bool axTrusted() const { return m_axTrusted; }
    bool tapActive() const { return m_tapActive; }
    // The program whose dialog is tracked; "" when none is.
    QString dialogAppName() const { return m_activeDialog ? m_activeDialog->appName : QString(); }
    QString lastMessage() const { return m_lastMessage.text(); }
    // Why the front program's dialogs cannot be seen ("" when they can): a program that shows no
    // interface tree, such as a Qt program started before accessibility was switched on.
    QString notice() const { return m_notice.text(); }
    QString lastDialogName() const { return m_lastDialogName; }
    const std::optional<ActiveDialog> &activeDialog() const { return m_activeDialog; }
    std::optional<QRect> dialogFrame() const { return m_dialogFrame; }
    bool isNavigating() const { return m_isNavigating; }
    QString lastClickInfo() const { return m_lastClickInfo; }
    QString lastDownReason() const { return m_lastDownReason; }
    std::optional<QPoint> lastDownPoint() const { return m_lastDownPoint; }
    // Why clicks on the file manager's windows cannot be taken ("" when they can or none are
    // watched): the desktop has no click gate, or another program holds the button there.
    QString clickProblem() const { return m_clickProblem; }
    // The file manager's windows, each the list of its tabs, as last listed for the pane.
    const QList<FinderGroup> &finderGroups() const { return m_finderGroups; }
    // The last diagnostics report; "" before the first and once hidden.
    QString diagnostics() const { return m_diagnostics; }
    void setDiagnostics(const QString &report);
    void setLastMessage(const LocalizedText &message);

    DialogNavigator &navigator() { return m_navigator; }
    HoverController &hover() { return m_hover; }
    // Whether the overlay may show now: the feature, the overlay and the tree readable, no
    // navigation under way, and the tracked dialog's program in front.
    bool hoverAllowed() const;
    // A pointer move anywhere on the desktop: handed to the overlay while it may follow the
    // pointer, which otherwise hides.
    void handleMouseMoved(QPoint point, Qt::KeyboardModifiers modifiers);
    DialogDetector &detector() { return *m_detector; }
    // This program's own visible Open or Save dialog, if any (the views install it).
    void setOwnPanelSource(std::function<std::optional<OwnFileDialog>()> source);
    // The process this program runs as (tests play another).
    void setOwnProcessId(qint64 pid) { m_ownPid = pid; }

    void startPolling();
    void tick();
    // Moves the tracked dialog to an entry's folder, saying the outcome in lastMessage.
    void switchDialog(const FinderEntry &entry);
    // Moves `dialog` to `path`; `finished` runs on the GUI thread once it is done.
    void navigateDialog(const ActiveDialog &dialog, const QString &path, std::function<void()> finished);

    // The settings pane's services. The listings run off the GUI thread (see FinderListing);
    // results arrive in finderGroups, lastMessage and diagnostics.
    void refreshFinderGroups();
    void checkFinderPermission();
    // Always in Vietnamese, whatever the interface language, so reports read alike.
    void runDiagnostics();
    FinderListing &listing() { return m_listing; }

    // Waits until detection jobs queued so far have run (tests).
    void drainDetection();

signals:
    void changed();
    // The hover overlay should hide now (a setting or the tracked dialog changed).
    void hoverHideRequested();
    // A dialog began to be tracked while none was: the overlay reads the file manager afresh.
    void hoverCacheResetRequested();

private:
    struct FrontProgram {
        qint64 pid = 0;
        QString name;
        QString program;
        DesktopWindowId window = 0;
    };
    struct DialogProbe {
        std::optional<FileDialog> dialog;
        std::optional<QRect> frame;
        bool noTree = false; // the program shows no interface tree
    };
    std::optional<FrontProgram> frontProgram() const;
    void detectDialog();
    std::optional<FrontProgram> detectableFront();
    void trackOwnPanel(const FrontProgram &front);
    void probeFront(const FrontProgram &front);
    static DialogProbe probeDialog(DialogDetector &detector, qint64 pid, bool extended);
    void applyDetection(const FrontProgram &front, const DialogProbe &probe);
    void setActiveDialog(std::optional<ActiveDialog> dialog);
    void setNotice(const LocalizedText &notice);
    void setAxTrusted(bool trusted);
    void setNavigating(bool navigating);
    void updateClickMonitor();
    void updatePointerFeed();
    MouseDownFacts clickFacts() const;
    void applyClick(const GatedClick &click, const MouseDownVerdict &verdict);
    void resolveClick(const ActiveDialog &dialog, DesktopWindowId window, Uptime deadline);
    void followShownTab(const ActiveDialog &dialog, const FinderEntry &tab, Uptime deadline);
    void storeFlag(AppSettings::Key key, bool value);
    void updatePoll();
    void setFinderGroups(const QList<FinderGroup> &groups);
    QStringList diagnosticLines() const;
    qint64 fileManagerPid() const; // 0 when no window of it is open

    AppSettings &m_settings;
    bool m_axTrusted = false;
    bool m_tapActive = false;
    LocalizedText m_lastMessage; // read in the language of the moment
    LocalizedText m_notice;
    QString m_lastDialogName;
    std::optional<QRect> m_dialogFrame;
    std::optional<ActiveDialog> m_activeDialog;
    QString m_lastClickInfo;
    QString m_lastDownReason;
    std::optional<QPoint> m_lastDownPoint;
    QString m_clickProblem;
    QList<FinderGroup> m_finderGroups;
    QString m_diagnostics;
    bool m_detectInFlight = false;
    bool m_isNavigating = false;
    bool m_following = false; // startPolling() was called
    std::optional<std::optional<FrontProgram>> m_tickFront; // during a tick: its front program
    bool m_focusAnnounced = false;
    qint64 m_ownPid;
    std::function<std::optional<OwnFileDialog>()> m_ownPanels;
    DialogNavigator m_navigator;
    FinderListing m_listing;
    HoverController m_hover{*this}; // lists through m_listing
    QMetaObject::Connection m_pointerFeed;
    ScheduledTask m_poll;
    ScheduledTask m_tabWait;
    ScheduledTask m_resolveWait;
    ClickMonitor m_clicks; // its gate is released before the members it reads go
    std::shared_ptr<DialogDetector> m_detector; // shared with detection jobs
    MainThreadInbox m_inbox;
    std::unique_ptr<SerialQueue> m_detectQueue; // last: its thread ends first
};

} // namespace qb
