#pragma once

#include "LiveText.h"
#include "Result.h"

#include <QString>

namespace qb {

// The converter's failure: a text made in the interface language each time it is shown, so a
// message on screen follows a switch of the language.
struct ConvertError {
    LiveText message;
    // What an outside tool wrote when it failed (the end of its error output), kept for the log
    // and for routes that recognise a case in it; never shown as the message.
    QString toolOutput = {};
};

// One file of a run (or a compression job) that failed, as the result panel shows it.
struct ConvertFailure {
    QString name; // the file name
    LiveText message;

    // The same file with the same message in the language of the moment.
    bool operator==(const ConvertFailure &other) const
    {
        return name == other.name && message.text() == other.message.text();
    }
};

// A value or the converter's error.
template<typename T> using ConvertResult = Result<T, ConvertError>;

} // namespace qb
