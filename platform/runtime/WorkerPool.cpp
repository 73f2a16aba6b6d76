/*
 * Hands work to Qt's global thread pool and can wait for that pool to finish, including jobs
 * started on it by other code.
 */
#include "WorkerPool.h"

#include "HandedOffCall.h"

#include <QThreadPool>

namespace qb {

void runInBackground(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::function<void()>(HandedOffCall(std::move(fn))));
}

void waitForBackgroundWork()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace qb
