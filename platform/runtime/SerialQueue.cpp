/*
 * Runs submitted work on one dedicated thread by queueing calls on a context object that was moved
 * there. Asynchronous and waiting calls target that same object, which keeps them in one order.
 * The destructor queues the context's deletion behind earlier work, then stops the thread and
 * joins it.
 */
#include "SerialQueue.h"
#include "HandedOffCall.h"
#include "ThreadName.h"

#include <QMetaObject>
#include <QThread>

namespace qb {

SerialQueue::SerialQueue(const QString &label)
    : m_label(label)
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(label);
    m_context->moveToThread(m_thread);
    m_thread->start();
    // The system keeps 15 bytes of a thread's name, which the label's common prefix would fill.
    async([label] { nameThisThread(label); });
}

SerialQueue::~SerialQueue()
{
    QMetaObject::invokeMethod(
        m_context, HandedOffCall([ctx = m_context] { delete ctx; }), Qt::QueuedConnection);
    m_thread->quit();
    // Destroying a QThread that is still running aborts the program, so the delete has to come
    // after the wait.
    m_thread->wait();
    delete m_thread;
}

void SerialQueue::async(std::function<void()> fn)
{
    QMetaObject::invokeMethod(m_context, HandedOffCall(std::move(fn)), Qt::QueuedConnection);
}

void SerialQueue::sync(const std::function<void()> &fn)
{
    // Waiting for its own thread would block the queue forever.
    if (isCurrent()) {
        fn();
        return;
    }
    runOnThreadOfAndWait(m_context, fn);
}

void SerialQueue::drain()
{
    sync([] {});
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

} // namespace qb
