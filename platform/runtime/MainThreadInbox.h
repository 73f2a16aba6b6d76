#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace qb {

// Lets work on other threads post to a GUI-thread object that may be destroyed while the work
// runs. The object keeps an inbox as a member; on the GUI thread it hands the work a Sender.
// Once the inbox is gone, posts through its senders are dropped, and so are those still queued.
class MainThreadInbox final
{
    Q_DISABLE_COPY_MOVE(MainThreadInbox)
public:
    // Copyable and usable from any thread; a default one posts nowhere.
    class Sender
    {
    public:
        Sender() = default;
        // Runs fn on the GUI thread in a later turn of its event loop, unless the inbox is gone
        // by then.
        void post(std::function<void()> fn) const;

    private:
        friend class MainThreadInbox;
        struct Link;
        std::shared_ptr<Link> m_link;
    };

    // GUI thread.
    MainThreadInbox();
    ~MainThreadInbox();
    Sender sender() const;

private:
    // Posts are queued on this object, so they go with it.
    QObject m_context;
    std::shared_ptr<Sender::Link> m_link;
};

} // namespace qb
