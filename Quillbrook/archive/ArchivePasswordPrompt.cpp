/*
 * Keeps one process-wide password callback behind a mutex and runs it on the main thread, handing
 * its answer back to the calling thread.
 */
#include "ArchivePasswordPrompt.h"

#include "MainThread.h"

#include <QMutex>
#include <QMutexLocker>

namespace qb {
namespace {

QMutex askerMutex;

ArchivePasswordAsker &installedAsker()
{
    static ArchivePasswordAsker asker;
    return asker;
}

} // namespace

void setArchivePasswordAsker(ArchivePasswordAsker asker)
{
    QMutexLocker lock(&askerMutex);
    installedAsker() = std::move(asker);
}

std::optional<QString> promptArchivePassword(const QString &fileName, bool wrong)
{
    ArchivePasswordAsker asker;
    {
        // Copy under the lock, call after releasing it: a prompt left open must not block
        // setArchivePasswordAsker().
        QMutexLocker lock(&askerMutex);
        asker = installedAsker();
    }
    if (!asker)
        return std::nullopt;
    std::optional<QString> answer;
    runOnMainAndWait([&] { answer = asker(fileName, wrong); });
    return answer;
}

} // namespace qb
