#pragma once

#include "AXElement.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace qb {

// One element of another program's tree, read through AT-SPI (libatspi). Attributes, roles and
// states are answered in the vocabulary of AXElement.h. Calls block up to the element's
// time-out per request and hold libatspi's lock (AtspiCall) one request at a time.
class AtspiElement final : public AXElement
{
public:
    // Takes a reference of its own to `accessible`.
    static AXElementRef wrap(AtspiAccessible *accessible, std::chrono::milliseconds timeout);
    AtspiElement(AtspiAccessible *accessible, std::chrono::milliseconds timeout);
    ~AtspiElement() override;

    AtspiAccessible *handle() const { return m_accessible; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const override;
    bool performAction(AXAction action) const override;
    bool setText(const QString &text) const override;
    bool isEqual(const AXElement &other) const override;
    qint64 processId() const override;
    void setTimeout(std::chrono::milliseconds timeout) override { m_timeout = timeout; }

private:
    AXElementRef make(AtspiAccessible *accessible) const; // takes over the reference
    std::optional<AXAttributeValue> read(const QString &attribute) const; // under the lock
    std::optional<AXAttributeValue> walk(const QString &attribute) const;

    AtspiAccessible *m_accessible;
    std::chrono::milliseconds m_timeout;
};

} // namespace qb
