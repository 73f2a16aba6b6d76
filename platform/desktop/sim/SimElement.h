#pragma once

#include "AXElement.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <functional>

namespace qb {

// One interface element of a simulated program, with the attributes a test gives it; actions
// and text changes run what the test told them to, so a test can play the other program.
class SimElement final : public AXElement, public std::enable_shared_from_this<SimElement>
{
public:
    static std::shared_ptr<SimElement> make() { return std::make_shared<SimElement>(); }
    // An element with a toolkit role name (ax::roleName) and a title.
    static std::shared_ptr<SimElement> make(const QString &roleName, const QString &title = {});

    void set(const QString &attribute, AXAttributeValue value);
    void remove(const QString &attribute);
    // Appends `child` to this element's children; the child answers ax::parent with this one.
    void addChild(const std::shared_ptr<SimElement> &child);
    void removeChild(const std::shared_ptr<SimElement> &child);
    // What an action does; an action without a handler is refused.
    void onAction(AXAction action, std::function<bool()> handler);
    // Editable elements take text into ax::value, then tell `onText` when set.
    void setEditable(bool editable);
    void onText(std::function<void(const QString &)> handler);
    // Elements with the same identity stand for one object reached twice.
    void setIdentity(int identity);
    void setProcessId(qint64 pid);

    QList<AXAction> performedActions() const;
    std::chrono::milliseconds timeout() const;

    std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const override;
    bool performAction(AXAction action) const override;
    bool setText(const QString &text) const override;
    bool isEqual(const AXElement &other) const override;
    qint64 processId() const override;
    void setTimeout(std::chrono::milliseconds timeout) override;

private:
    mutable QMutex m_lock;
    mutable QHash<QString, AXAttributeValue> m_attributes; // setText writes ax::value
    std::weak_ptr<SimElement> m_parent;
    QHash<int, std::function<bool()>> m_actions;
    std::function<void(const QString &)> m_onText;
    mutable QList<AXAction> m_performed;
    bool m_editable = false;
    int m_identity = 0;
    qint64 m_pid = -1;
    std::chrono::milliseconds m_timeout{0};
};

} // namespace qb
