#pragma once

#include "Clock.h"
#include "FinderBridge.h"
#include "MainThreadInbox.h"

#include <QObject>
#include <functional>
#include <memory>

namespace qb {

class FileManagerBridge;
class SerialQueue;

// Lists the file manager's windows off the GUI thread: the listing blocks on the file manager,
// so it runs on a serial queue of its own, and a listing that has not answered after kTimeout
// is reported as timed out (its late answer is dropped).
class FinderListing final : public QObject
{
    Q_OBJECT
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.brisknav.finder");
    static constexpr Seconds kTimeout = 3s;
    static constexpr Seconds kRememberedFor = 30s;

    // With no bridge given, the desktop's own (fileManagerBridge()) at each listing. GUI thread.
    explicit FinderListing(FileManagerBridge *bridge = nullptr, QObject *parent = nullptr);
    ~FinderListing() override;

    // `done` runs once on the GUI thread, with the listing or the time-out.
    void list(std::function<void(const FinderListOutcome &)> done);
    // Waits until the listings queued so far have run (tests).
    void drain();
    // The entries of the listings answered in the last kRememberedFor, newest first: what a file
    // manager busy for a while said about its windows before it stopped answering in time.
    QList<FinderEntry> recentEntries() const;

private:
    struct Answered {
        Uptime at;
        QList<FinderEntry> entries;
    };
    void remember(const FinderListOutcome &outcome);

    QList<Answered> m_answered; // newest first
    FileManagerBridge *m_bridge;
    MainThreadInbox m_inbox;
    std::unique_ptr<SerialQueue> m_queue; // last: its thread ends first
};

} // namespace qb
