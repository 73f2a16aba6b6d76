/*
 * Carries calls onto the thread that QCoreApplication lives on. Both posting forms queue the work
 * through Qt wrapped in a HandedOffCall, while the waiting form goes through runOnThreadOfAndWait.
 * With no application object, a post without a context is dropped, but runOnMainAndWait still runs
 * its work, on the caller's thread.
 */
#include "MainThread.h"

#include "HandedOffCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qb {

void postToMain(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, HandedOffCall(std::move(fn)), Qt::QueuedConnection);
}

void postToMain(QObject *context, std::function<void()> fn)
{
    if (!context)
        return;
    Q_ASSERT(QCoreApplication::instance() && context->thread() == QCoreApplication::instance()->thread());
    // A queued call on the receiver is removed with the receiver's pending events when it dies.
    QMetaObject::invokeMethod(context, HandedOffCall(std::move(fn)), Qt::QueuedConnection);
}

void runOnMainAndWait(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so there fn is called
    // directly.
    if (!app || isMainThread()) {
        fn();
        return;
    }
    runOnThreadOfAndWait(app, fn);
}

bool isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace qb
