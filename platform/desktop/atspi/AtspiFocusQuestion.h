#pragma once

#include "AtspiCall.h"

#include <QDeadlineTimer>

#include <functional>
#include <vector>

typedef struct _GError GError;

namespace qb {

// Where a program's keyboard focus is, asked as one question with one time budget. Each request
// to the program holds the AT-SPI lock for itself alone and gets what is left of the budget, both
// for its wait for the lock and for its answer; any request that fails or runs out makes the
// whole answer unknown.
class AtspiFocusQuestion final
{
public:
    explicit AtspiFocusQuestion(std::chrono::milliseconds budget);

    bool failed() const { return m_failed; }
    // Failed because the accessibility bus cannot be reached (not because a program was slow).
    bool unreachable() const { return m_unreachable; }

    // The program's application element; none when it has no tree.
    AtspiRef application(qint64 pid);
    // The application's active window; none when no window of it is active.
    AtspiRef activeWindow(AtspiAccessible *application);
    // The application's focused elements, outermost first. Where it can, the program finds them
    // itself from its live state: the states libatspi keeps follow the program only as fast as
    // its events are read here, and lag behind a focus change.
    std::vector<AtspiRef> focused(AtspiAccessible *application);
    // Whether the element is a field that takes typed text.
    bool takesTypedText(AtspiAccessible *accessible);
    // Whether a focused element of the application is a field that takes typed text. Costs the
    // program nothing that grows with the rows of its views.
    bool typingFocused(AtspiAccessible *application);

private:
    // One request under the lock; `request` says false, or sets the error, when it got no answer.
    bool ask(const std::function<bool(GError *&)> &request);
    bool fail();
    bool hasCollection(AtspiAccessible *application);
    // focused(), once whether the application has the collection interface is known.
    std::vector<AtspiRef> focusedElements(AtspiAccessible *application, bool collection);
    std::optional<bool> typingFocusedFromCache(AtspiAccessible *application);
    std::optional<bool> hasState(AtspiAccessible *accessible, int state);
    std::vector<AtspiRef> children(AtspiAccessible *parent);
    std::vector<AtspiRef> matchFocused(AtspiAccessible *application);
    enum class Views { entered, passed };
    std::vector<AtspiRef> walkFocused(AtspiAccessible *window, Views views);
    bool holdsManyRows(AtspiAccessible *accessible);

    QDeadlineTimer m_deadline;
    bool m_failed = false;
    bool m_unreachable = false;
};

} // namespace qb
