#pragma once

#include <QString>
#include <optional>

namespace qb {

// The release the program offers, as the manifest describes it.
struct ReleaseInfo {
    QString version; // normalized: trimmed, without a leading v
    QString notes; // empty when the manifest has none
    std::optional<QString> minimumSystem; // exactly as received
    // The Ed25519 signature over the release archive, base64 as received; empty when none.
    QString signature;

    friend bool operator==(const ReleaseInfo &, const ReleaseInfo &) = default;
};

} // namespace qb
