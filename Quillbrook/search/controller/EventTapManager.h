#pragma once

#include "ActivationWatcher.h"
#include "Clock.h"
#include "FileManagerPrograms.h"
#include "KeyInterceptor.h"
#include "KeyTapRouting.h"
#include "WindowList.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace qb {

class DesktopElements;
class SearchController;
class WindowList;

// Type-to-search in the file manager: while one of its windows is in front, the keys that drive
// quick search are intercepted on that window and decided one by one (`routeKeyTap`); keys typed
// into its own text fields (location bar, rename) are replayed to it untouched. Runs on a thread
// of its own with its own event loop; every action goes to the controller on the GUI thread.
class EventTapManager final : public QObject
{
    Q_OBJECT
public:
    static inline const QString threadName = QStringLiteral("com.quillbrook.quicksearch.eventtap");
    static constexpr Seconds kRetryInterval = 2s; // while input access is missing
    static constexpr Seconds kProcessCacheSeconds = 5s;
    static constexpr int kFocusTimeoutMs = 150;
    // How often the front window is looked at where the window manager does not announce
    // activations.
    static constexpr int kFollowIntervalMs = 250;

    struct Services {
        KeyInterceptor &keys;
        WindowList &windows;
        DesktopElements &elements;
        // Whether windows of a class belong to a file manager the program reads.
        std::function<bool(const QString &windowClass)> isFileManager = isReadableFileManager;
        qint64 ownPid = 0; // 0: this process
        // Whether other programs' interface trees may be read; without it no key could be told
        // apart from typing in a text field, so the tap waits for it like for the keyboard.
        std::function<bool()> trusted = [] { return true; };
        // The window manager's announcements of the focused window; without it (or where it
        // cannot announce) the front window is looked at every kFollowIntervalMs.
        ActivationWatcher *activation = nullptr;
    };
    explicit EventTapManager(const Services &services, QObject *parent = nullptr);
    ~EventTapManager() override;

    void setController(SearchController *controller) { m_controller = controller; }
    void setTypeTriggerEnabled(bool on) { m_typeTriggerEnabled = on; }
    bool typeTriggerEnabled() const { return m_typeTriggerEnabled; }

    // GUI thread: starts the thread when input access is there, else tries again in 2 s. Also
    // called as soon as access is granted, so a waiting tap need not wait for its next retry.
    void start();
    bool isRunning() const { return m_thread != nullptr; }
    bool retryScheduled() const { return m_retryScheduled; }
    QThread *tapThread() const { return m_thread.get(); }
    // Whether the front window is looked at on a timer rather than when the focus moves.
    bool pollsFrontWindow() const { return m_polls; }

    // On the tap thread: intercepts the active window when it is the file manager's, releases
    // otherwise; a panel opened from the file manager hides when another program comes in front.
    void followFrontWindow();
    // Blocks until the tap thread has looked at the front window (tests).
    void followFrontWindowNow();
    // Blocks until the tap thread has handled what was sent to it so far (tests).
    void drain();

    // Where the interceptor's thread asks about one key. The keyboard waits meanwhile, so the
    // window's program is taken from when the window was intercepted, never from a listing:
    // a press held past the server's repeat delay repeats for ever once let go.
    KeyDecision handleKey(const InterceptedKey &key);
    KeyTapTarget classifyTarget(DesktopWindowId window);
    // The process of the front file manager's windows; 0 when none runs.
    qint64 currentFileManagerPid();
    // True also when the program does not answer in time: its key is then left to it.
    bool isTextInputFocused(qint64 pid);
    int processLookups() const { return m_processLookups; }

    static QList<KeyChord> interceptedChords();

private:
    // The file manager's window whose keys are intercepted, as it was when it came to the front.
    struct Front {
        DesktopWindowId id = 0;
        qint64 pid = 0;
    };
    void scheduleRetry();
    void followAnnouncementsOrPoll();
    void perform(const KeyTapRoute &route);
    DesktopWindow windowInfo(DesktopWindowId window);
    KeyTapTarget classify(const DesktopWindow &info);
    // Kept for kProcessCacheSeconds unless `fresh` is asked for.
    QList<qint64> fileManagerPids(bool fresh = false);
    Front interceptedFront();
    void setInterceptedFront(const Front &front);

    Services m_services;
    QPointer<SearchController> m_controller;
    std::atomic<bool> m_typeTriggerEnabled{true};
    std::unique_ptr<QThread> m_thread;
    QObject *m_worker = nullptr; // lives on the tap thread
    bool m_retryScheduled = false;
    bool m_polls = false;
    qint64 m_ownPid;
    // The process cache, used by the interceptor's thread and the tap thread.
    QMutex m_pidLock;
    QList<qint64> m_fileManagerPids; // of every file manager running, front first
    Uptime m_pidCheckedAt{};
    std::atomic<int> m_processLookups{0};
    DesktopWindowId m_lastFront = 0;
    QMutex m_frontLock; // m_front is written on the tap thread, read on the interceptor's
    Front m_front;
};

} // namespace qb
