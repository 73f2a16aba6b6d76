#pragma once

#include <QString>
#include <optional>

namespace qb {

// The release the program offers, as the manifest describes it.
struct ReleaseInfo {
    QString version; // normalized: trimmed, without a leading v
    QString notes; // empty when the manifest has none
    std::optional<QString> minimumSystem; // exactly as received

    friend bool operator==(const ReleaseInfo &, const ReleaseInfo &) = default;
};

} // namespace qb
