#pragma once

#include "DesktopElements.h"
#include "SimElement.h"

#include <QHash>
#include <QMutex>
#include <QRect>

namespace qb {

// The simulated desktop's interface trees: the application elements, the element under each
// region of the screen and the focused element of each program a test gives.
class SimElements final : public DesktopElements
{
public:
    void setApplication(qint64 pid, const std::shared_ptr<SimElement> &application);
    void removeApplication(qint64 pid);
    // The element found under any point of `area`; later areas lie on top of earlier ones.
    void addElementAt(const QRect &area, const std::shared_ptr<SimElement> &element);
    // The program's focused element (which takes `pid` as its process); nullptr: none.
    void setFocusedElement(qint64 pid, const std::shared_ptr<SimElement> &element);
    void setUnavailableReason(const QString &reason);
    // How often a program's tree was looked up by its process, which on a real desktop asks
    // about every program.
    int applicationLookups() const;

    QString unavailableReason() const override;
    AXElementRef application(qint64 pid, std::chrono::milliseconds timeout) override;
    AXElementRef elementAt(QPoint global, std::chrono::milliseconds timeout) override;
    AXElementRef focusedElementOf(qint64 pid, std::chrono::milliseconds timeout) override;
    // From the focused element's role and process; the unavailable reason as the error.
    DesktopResult<bool> typingFocused(qint64 pid, std::chrono::milliseconds timeout) override;

private:
    mutable QMutex m_lock;
    QHash<qint64, std::shared_ptr<SimElement>> m_applications;
    QList<std::pair<QRect, std::shared_ptr<SimElement>>> m_areas;
    QHash<qint64, std::shared_ptr<SimElement>> m_focused;
    QString m_reason;
    int m_lookups = 0;
};

} // namespace qb
