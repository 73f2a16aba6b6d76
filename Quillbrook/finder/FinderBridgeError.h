#pragma once

#include "LocalizedText.h"

namespace qb {

// Why the file manager's windows or the folder behind a click could not be had. Callers show
// `message()`.
struct FinderBridgeError {
    enum class Kind {
        scriptFailed, // the listing failed; the payload says why
        noMatch, // no listed entry stands for the clicked window or tab; the payload says more
        notFolder, // the entry shows no real folder; the payload is its name
        notAuthorized, // the file manager's tree cannot be read: accessibility is off
        timedOut, // the file manager did not answer in time
    };
    Kind kind = Kind::scriptFailed;
    QString payload;

    static FinderBridgeError scriptFailed(const QString &why) { return {Kind::scriptFailed, why}; }
    static FinderBridgeError noMatch(const QString &detail) { return {Kind::noMatch, detail}; }
    static FinderBridgeError notFolder(const QString &name) { return {Kind::notFolder, name}; }
    static FinderBridgeError notAuthorized() { return {Kind::notAuthorized, {}}; }
    static FinderBridgeError timedOut() { return {Kind::timedOut, {}}; }

    // The user's text, in the interface language of the moment.
    QString message() const { return text().text(); }
    LocalizedText text() const;
    bool operator==(const FinderBridgeError &) const = default;
};

} // namespace qb
