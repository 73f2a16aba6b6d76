/*
 * Reads a file's facts on a background queue and posts them to an inbox, where they are applied
 * only if no later read or clear has raised the token.
 */
#include "DetailRead.h"

#include "SerialQueue.h"

namespace qb {

DetailRead::DetailRead(std::function<void()> changed)
    : m_changed(std::move(changed))
    , m_queue(std::make_unique<SerialQueue>(queueLabel))
{ }

DetailRead::~DetailRead() = default;

void DetailRead::read(const std::optional<FileItem> &item)
{
    clear();
    if (!item)
        return;
    m_queue->async([this, token = m_token, path = item->id, name = item->name, inbox = m_inbox.sender()] {
        std::optional<SelectionFacts> facts = readSelectionFacts(path, name);
        inbox.post([this, token, facts = std::move(facts)] {
            if (token == m_token)
                setFacts(facts);
        });
    });
}

void DetailRead::clear()
{
    ++m_token;
    setFacts(std::nullopt);
}

QString DetailRead::text() const
{
    return m_facts ? selectionDetailText(*m_facts) : QString();
}

void DetailRead::drain()
{
    m_queue->drain();
}

void DetailRead::setFacts(std::optional<SelectionFacts> facts)
{
    // Clearing what is already empty makes no callback, so the first read calls m_changed only
    // when its facts arrive.
    if (!facts && !m_facts)
        return;
    m_facts = std::move(facts);
    m_changed();
}

} // namespace qb
