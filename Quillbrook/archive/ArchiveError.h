#pragma once

#include "LiveText.h"
#include "Result.h"

#include <QString>
#include <utility>

namespace qb {

// The one failure of every archive operation: the archive needs a password (wrong: one was
// given and rejected), or a message. The message is a live text, so a failure shown before the
// interface language changes is said again in the new one; a tool's own output stays as written
// and is marked as such.
class ArchiveError final
{
public:
    enum class Kind { needsPassword, message };

    static ArchiveError needsPassword(bool wrong) { return ArchiveError(Kind::needsPassword, wrong, {}); }
    static ArchiveError message(LiveText text) { return ArchiveError(Kind::message, false, std::move(text)); }
    // What a tool printed when it failed: read to tell what went wrong, never shown as it is
    // (see ToolFailureText.h).
    static ArchiveError toolOutput(const QString &text)
    {
        ArchiveError error(Kind::message, false, LiveText(text));
        error.m_fromTool = true;
        return error;
    }

    Kind kind() const { return m_kind; }
    bool isNeedsPassword() const { return m_kind == Kind::needsPassword; }
    bool wrong() const { return m_wrong; }
    bool isToolOutput() const { return m_fromTool; }
    // The message in the interface language of the moment; empty for needsPassword, which
    // callers word themselves.
    QString text() const { return m_text.text(); }
    const LiveText &liveText() const { return m_text; }

    bool operator==(const ArchiveError &other) const
    {
        return m_kind == other.m_kind && m_wrong == other.m_wrong && text() == other.text();
    }

private:
    ArchiveError(Kind kind, bool wrong, LiveText text)
        : m_kind(kind)
        , m_wrong(wrong)
        , m_text(std::move(text))
    { }
    Kind m_kind;
    bool m_wrong;
    LiveText m_text;
    bool m_fromTool = false;
};

// A value or the ArchiveError that stopped it; ArchiveStatus: success or the ArchiveError.
template<typename T> using ArchiveResult = Result<T, ArchiveError>;
using ArchiveStatus = ArchiveResult<void>;

} // namespace qb
