#pragma once

#include "FileItem.h"
#include "MainThreadInbox.h"
#include "SelectionDetail.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class SerialQueue;

// The facts the panel tells about its selected row. They are read on a queue of their own, so a
// hung network mount freezes neither the panel nor the listings behind it. Each read carries a
// token: an answer whose token was overtaken (another row, or the rows cleared) is dropped.
class DetailRead final
{
    Q_DISABLE_COPY_MOVE(DetailRead)
public:
    static inline const QString queueLabel = QStringLiteral("com.quillbrook.quicksearch.detail");

    // `changed` runs on the GUI thread whenever the text changes.
    explicit DetailRead(std::function<void()> changed);
    ~DetailRead();

    // Forgets the facts shown, then reads those of `item`, if any.
    void read(const std::optional<FileItem> &item);
    // Forgets the facts shown, and the answer of a read already queued.
    void clear();
    // Made in the interface language of the moment; "" with no facts.
    QString text() const;
    // Waits until the reads queued so far have run; their answers are posted, not yet applied.
    void drain();

private:
    void setFacts(std::optional<SelectionFacts> facts);

    std::function<void()> m_changed;
    std::optional<SelectionFacts> m_facts;
    int m_token = 0;
    MainThreadInbox m_inbox;
    // Last: its thread ends before the inbox its answers post to goes.
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace qb
