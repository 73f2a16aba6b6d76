#pragma once

#include "ReleaseInfo.h"

#include <QMetaType>
#include <QString>

namespace qb {

// What the update window shows; the checker and the installer make every change.
class UpdatePhase final
{
public:
    enum class Kind { idle, checking, upToDate, available, downloading, installing, failed };

    UpdatePhase() = default;
    static UpdatePhase idle() { return UpdatePhase(Kind::idle); }
    static UpdatePhase checking() { return UpdatePhase(Kind::checking); }
    static UpdatePhase upToDate() { return UpdatePhase(Kind::upToDate); }
    static UpdatePhase available(const ReleaseInfo &release);
    static UpdatePhase downloading(double fraction);
    static UpdatePhase installing() { return UpdatePhase(Kind::installing); }
    static UpdatePhase failed(const QString &message);

    Kind kind() const { return m_kind; }
    // The payloads; each is empty or 0 for the other kinds.
    const ReleaseInfo &release() const { return m_release; }
    double fraction() const { return m_fraction; }
    const QString &message() const { return m_message; }

    // No check starts while a check, a download or an install runs.
    bool isBusy() const;

    friend bool operator==(const UpdatePhase &, const UpdatePhase &) = default;

private:
    explicit UpdatePhase(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind = Kind::idle;
    ReleaseInfo m_release;
    double m_fraction = 0;
    QString m_message;
};

} // namespace qb

Q_DECLARE_METATYPE(qb::UpdatePhase)
