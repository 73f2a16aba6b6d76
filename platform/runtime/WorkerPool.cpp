#include "WorkerPool.h"

#include <QThreadPool>

namespace qb {

void runInBackground(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

void waitForBackgroundWork()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace qb
