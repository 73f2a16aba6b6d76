#pragma once

#include "Result.h"

#include <QString>

namespace qb {

// The converter's failure: text ready to show, translated when it was raised.
struct ConvertError {
    QString message;
};

// One file of a run (or a compression job) that failed, as the result panel shows it.
struct ConvertFailure {
    QString name; // the file name
    QString message;

    bool operator==(const ConvertFailure &) const = default;
};

// A value or the converter's error.
template<typename T> using ConvertResult = Result<T, ConvertError>;

} // namespace qb
