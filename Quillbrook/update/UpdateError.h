#pragma once

#include "Result.h"

#include <QString>

namespace qb {

// A failure of self-update with its ready-to-show text. Failures that self-update raises
// itself are in the "Update" domain with code -1; failures of the network or of reading the
// manifest keep the domain of where they came from and their own text.
struct UpdateError {
    QString domain;
    int code = 0;
    QString message;

    friend bool operator==(const UpdateError &, const UpdateError &) = default;
};

inline const QString kUpdateErrorDomain = QStringLiteral("Update");
inline const QString kNetworkErrorDomain = QStringLiteral("Network");
inline const QString kDecodingErrorDomain = QStringLiteral("Decoding");

// An error of self-update itself; `message` is already translated.
UpdateError updateError(const QString &message);

// A value, or the self-update error that stopped it.
template<typename T> using UpdateResult = Result<T, UpdateError>;
using UpdateStatus = UpdateResult<void>;

} // namespace qb
