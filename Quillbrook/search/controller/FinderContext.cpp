#include "FinderContext.h"

#include "FileReveal.h"
#include "IndexPaths.h"
#include "SerialQueue.h"

namespace qb {

FinderContext::FinderContext()
    : m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

FinderContext::~FinderContext() = default;

std::optional<QString> FinderContext::frontFolder()
{
    std::optional<QString> folder;
    m_queue->sync([&folder] { folder = std::nullopt; });
    return folder;
}

void FinderContext::readFinderState(bool includeSelection, std::function<void(const State &)> completion)
{
    Q_UNUSED(includeSelection);
    m_queue->async([completion = std::move(completion)] { completion({}); });
}

void FinderContext::showFolder(const QString &folder)
{
    Q_UNUSED(folder);
}

void FinderContext::revealFile(const QString &file, const std::optional<QString> &currentFolder,
                               std::function<void()> completion)
{
    Q_UNUSED(currentFolder);
    selectInFileViewer(file);
    if (completion)
        completion();
}

void FinderContext::clearCache()
{ }

void FinderContext::drain()
{
    m_queue->drain();
}

void FinderContext::selectInFileViewer(const QString &file)
{
    revealFiles({fileUrl(file)});
}

} // namespace qb
