#include "EventTapManager.h"

#include "AXElement.h"
#include "DesktopElements.h"
#include "HandedOffCall.h"
#include "Runtime.h"
#include "ThreadName.h"
#include "SearchController.h"
#include "WindowList.h"

#include <QCoreApplication>
#include <QTimer>
#include <unistd.h>

namespace qb {
EventTapManager::EventTapManager(const Services &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_ownPid(services.ownPid ? services.ownPid : qint64(::getpid()))
{ }

EventTapManager::~EventTapManager()
{
    if (!m_thread)
        return;
    runOnThreadOfAndWait(m_worker, [this] { m_services.keys.release(); });
    // Cut here rather than at the worker's end on its own thread, which would then read the
    // watcher: the watcher is destroyed after that thread is joined, an order that goes through
    // Qt's thread join, which ThreadSanitizer does not see.
    if (m_services.activation)
        QObject::disconnect(m_services.activation, nullptr, m_worker, nullptr);
    m_worker->deleteLater();
    m_thread->quit();
    m_thread->wait();
}

QList<KeyChord> EventTapManager::interceptedChords()
{
    // Every key that types something in the current layout: letters with diacritics, dead keys,
    // "_" and the space bar reach the panel as they are typed.
    QList<KeyChord> chords{printableKeys()};
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Escape, Qt::Key_Left,
                        Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        chords.append(KeyChord{key, {}});
    // The panel's command shortcuts, Ctrl standing for the command key.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down})
        chords.append(KeyChord{key, Qt::ControlModifier});
    return chords;
}

void EventTapManager::start()
{
    if (m_thread)
        return;
    if (!m_services.keys.availability().available || !m_services.trusted()) {
        scheduleRetry();
        return;
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(shortThreadName(threadName));
    m_thread->setStackSize(512 * 1024);
    m_worker = new QObject;
    followAnnouncementsOrPoll();
    m_worker->moveToThread(m_thread.get()); // with its timer: the thread's own event loop runs both
    m_thread->start(QThread::HighPriority);
}

// The interception must be in place before the first key typed into a window that has just come
// to the front, so the window manager's announcement is followed; a poll only where it makes none.
void EventTapManager::followAnnouncementsOrPoll()
{
    ActivationWatcher *activation = m_services.activation;
    if (activation && activation->availability().available && activation->start().ok()) {
        connect(activation, &ActivationWatcher::activeWindowChanged, m_worker, [this] { followFrontWindow(); });
        connect(m_thread.get(), &QThread::started, m_worker, [this] { followFrontWindow(); });
        m_polls = false;
        return;
    }
    auto *follow = new QTimer(m_worker);
    follow->setInterval(kFollowIntervalMs);
    connect(follow, &QTimer::timeout, m_worker, [this] { followFrontWindow(); });
    connect(m_thread.get(), &QThread::started, follow, qOverload<>(&QTimer::start));
    m_polls = true;
}

void EventTapManager::scheduleRetry()
{
    if (m_retryScheduled)
        return;
    m_retryScheduled = true;
    scheduler().after(kRetryInterval, this, [this] {
        m_retryScheduled = false;
        start();
    });
}

void EventTapManager::followFrontWindowNow()
{
    if (m_worker)
        runOnThreadOfAndWait(m_worker, [this] { followFrontWindow(); });
}

void EventTapManager::drain()
{
    if (m_worker)
        runOnThreadOfAndWait(m_worker, [] { });
}

void EventTapManager::followFrontWindow()
{
    const DesktopWindowId front = m_services.windows.activeWindow();
    const DesktopWindow info = front ? windowInfo(front) : DesktopWindow{};
    const KeyTapTarget target = front ? classify(info) : KeyTapTarget::otherApp;
    if (target == KeyTapTarget::fileManager) {
        if (m_services.keys.interceptedWindow() != front) {
            setInterceptedFront({front, info.pid}); // before the first key can come
            [[maybe_unused]] auto grabbed = m_services.keys.intercept(
                front, interceptedChords(), [this](const InterceptedKey &key) { return handleKey(key); });
        }
    } else if (m_services.keys.interceptedWindow() != 0) {
        m_services.keys.release();
        setInterceptedFront({});
    }
    // A panel opened by typing in the file manager goes away when another program takes over.
    if (front != m_lastFront && target == KeyTapTarget::otherApp) {
        SearchController *controller = m_controller;
        if (controller && controller->tapIsVisible() && controller->tapOpenedFromFinder())
            perform({false, KeyTapAction::hide, {}});
    }
    m_lastFront = front;
}

KeyDecision EventTapManager::handleKey(const InterceptedKey &key)
{
    SearchController *controller = m_controller;
    if (!controller)
        return KeyDecision::replay;
    const KeyTapState state{controller->tapIsVisible(), controller->tapIsEditing(), controller->tapQueryIsEmpty(),
                            controller->tapOpenedFromFinder(), m_typeTriggerEnabled};
    const Front front = interceptedFront();
    const bool known = front.id != 0 && front.id == key.window;
    const KeyTapTarget target = known ? KeyTapTarget::fileManager : classifyTarget(key.window);
    const qint64 pid = known ? front.pid : windowInfo(key.window).pid;
    const KeyTapRoute route = routeKeyTap({key.key, key.text, key.modifiers, key.composing}, target, state,
                                          [this, pid] { return isTextInputFocused(pid); });
    perform(route);
    return route.take ? KeyDecision::take : KeyDecision::replay;
}

void EventTapManager::perform(const KeyTapRoute &route)
{
    if (route.action == KeyTapAction::none)
        return;
    QPointer<SearchController> controller = m_controller;
    QMetaObject::invokeMethod(
        controller.data(),
        HandedOffCall([controller, route] {
            if (!controller)
                return;
            switch (route.action) {
            case KeyTapAction::none: break;
            case KeyTapAction::hide: controller->hide(); break;
            case KeyTapAction::typeText: controller->typeText(route.text); break;
            case KeyTapAction::deleteBackward: controller->deleteBackward(); break;
            case KeyTapAction::toggleScope: controller->toggleScope(); break;
            case KeyTapAction::moveUp: controller->moveSelection(-1); break;
            case KeyTapAction::moveDown: controller->moveSelection(1); break;
            case KeyTapAction::goToParent: controller->goToParent(); break;
            case KeyTapAction::enterSelected: controller->enterSelected(); break;
            case KeyTapAction::openSelected: controller->openSelected(); break;
            case KeyTapAction::revealSelected: controller->revealSelected(); break;
            }
        }),
        Qt::QueuedConnection);
}

DesktopWindow EventTapManager::windowInfo(DesktopWindowId window)
{
    return m_services.windows.windowWithId(window).value_or(DesktopWindow{});
}

EventTapManager::Front EventTapManager::interceptedFront()
{
    QMutexLocker lock(&m_frontLock);
    return m_front;
}

void EventTapManager::setInterceptedFront(const Front &front)
{
    QMutexLocker lock(&m_frontLock);
    m_front = front;
}

KeyTapTarget EventTapManager::classifyTarget(DesktopWindowId window)
{
    return classify(windowInfo(window));
}

KeyTapTarget EventTapManager::classify(const DesktopWindow &info)
{
    if (info.pid == m_ownPid)
        return KeyTapTarget::ownApp;
    if (info.pid <= 0)
        return m_services.isFileManager(info.program) ? KeyTapTarget::fileManager : KeyTapTarget::otherApp;
    bool listed = fileManagerPids().contains(info.pid);
    // A file manager started since the processes were last looked up is not among them yet.
    if (!listed && m_services.isFileManager(info.program))
        listed = fileManagerPids(true).contains(info.pid);
    return listed ? KeyTapTarget::fileManager : KeyTapTarget::otherApp;
}

qint64 EventTapManager::currentFileManagerPid()
{
    return fileManagerPids().value(0);
}

QList<qint64> EventTapManager::fileManagerPids(bool fresh)
{
    QMutexLocker lock(&m_pidLock);
    const Uptime now = clock().uptime();
    if (!fresh && !m_fileManagerPids.isEmpty() && now - m_pidCheckedAt <= kProcessCacheSeconds)
        return m_fileManagerPids;
    ++m_processLookups;
    QList<qint64> pids;
    const QList<DesktopWindow> all = m_services.windows.windows();
    for (const DesktopWindow &window : all)
        if (m_services.isFileManager(window.program) && window.pid > 0 && !pids.contains(window.pid))
            pids << window.pid;
    m_fileManagerPids = pids;
    m_pidCheckedAt = now;
    return pids;
}

bool EventTapManager::isTextInputFocused(qint64 pid)
{
    // Asked of the program whose window holds the key. When it cannot say in time
    // (busy, or the accessibility bus is), the key is left to it: a search that does not open
    // costs a retype, a letter taken from its location bar or a rename loses the user's text.
    if (pid <= 0)
        return true;
    const DesktopResult<bool> typing
        = m_services.elements.typingFocused(pid, std::chrono::milliseconds(kFocusTimeoutMs));
    return !typing.ok() || *typing;
}

} // namespace qb

#include "moc_EventTapManager.cpp"
