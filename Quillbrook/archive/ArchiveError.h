#pragma once

#include "Result.h"

#include <QString>
#include <utility>

namespace qb {

// The one failure of every archive operation: the archive needs a password (wrong: one was
// given and rejected), or a ready-to-show message.
class ArchiveError final
{
public:
    enum class Kind { needsPassword, message };

    static ArchiveError needsPassword(bool wrong) { return ArchiveError(Kind::needsPassword, wrong, {}); }
    static ArchiveError message(QString text) { return ArchiveError(Kind::message, false, std::move(text)); }

    Kind kind() const { return m_kind; }
    bool isNeedsPassword() const { return m_kind == Kind::needsPassword; }
    bool wrong() const { return m_wrong; }
    // The text of a message; empty for needsPassword, which callers word themselves.
    const QString &text() const { return m_text; }

    bool operator==(const ArchiveError &) const = default;

private:
    ArchiveError(Kind kind, bool wrong, QString text)
        : m_kind(kind)
        , m_wrong(wrong)
        , m_text(std::move(text))
    { }
    Kind m_kind;
    bool m_wrong;
    QString m_text;
};

// A value or the ArchiveError that stopped it; ArchiveStatus: success or the ArchiveError.
template<typename T> using ArchiveResult = Result<T, ArchiveError>;
using ArchiveStatus = ArchiveResult<void>;

} // namespace qb
