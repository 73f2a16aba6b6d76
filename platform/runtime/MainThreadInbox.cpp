#include "MainThreadInbox.h"

#include "MainThread.h"

#include <QMutex>

namespace qb {

// The senders' view of the inbox: the context while the inbox lives, null after.
struct MainThreadInbox::Sender::Link {
    QMutex lock;
    QObject *context = nullptr;
};

void MainThreadInbox::Sender::post(std::function<void()> fn) const
{
    if (!m_link)
        return;
    // Held while posting, so the inbox cannot go between the check and the post.
    QMutexLocker lock(&m_link->lock);
    if (m_link->context)
        postToMain(m_link->context, std::move(fn));
}

MainThreadInbox::MainThreadInbox()
    : m_link(std::make_shared<Sender::Link>())
{
    m_link->context = &m_context;
}

MainThreadInbox::~MainThreadInbox()
{
    QMutexLocker lock(&m_link->lock);
    m_link->context = nullptr;
    // The context is destroyed after this and takes the posts still queued on it along.
}

MainThreadInbox::Sender MainThreadInbox::sender() const
{
    Sender sender;
    sender.m_link = m_link;
    return sender;
}

} // namespace qb
