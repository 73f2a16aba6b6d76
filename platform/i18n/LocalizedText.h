#pragma once

#include "Localized.h"

#include <optional>

namespace qb {

// A text kept as its Vietnamese source and arguments, so whoever shows it later reads it in the
// interface language of that moment.
struct LocalizedText {
    QString vietnamese;
    QStringList arguments = {};
    std::optional<qint64> count = {}; // what the text counts, for its singular in English

    QString text() const
    {
        if (count)
            return localizedCount(vietnamese, *count, arguments);
        return arguments.isEmpty() ? localized(vietnamese) : localizedFormat(vietnamese, arguments);
    }
    bool operator==(const LocalizedText &) const = default;
};

} // namespace qb
