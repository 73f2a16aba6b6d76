#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace qb {

// The office suite runs headless with a user profile of the converter's own, never the user's.
// The profile stays between runs (the suite keeps its caches there), so it lives in the private
// per-user temporary folder: another user can neither read nor plant a profile for us.

// "<private temp>/Quillbrook-LibreOffice-profile", with "-<locale>" added when a locale is given.
// Nothing when the private temporary folder cannot be had.
std::optional<QString> officeProfileFolder(const QString &locale = {});

// The profile folder as the suite's "-env:UserInstallation=" value wants it: an absolute file
// URL, percent-encoded, ending in "/".
QString officeProfileUrl(const QString &profileFolder);

// Makes the suite take `locale` ("vi-VN") as both its system locale and its locale: writes or
// patches "user/registrymodifications.xcu" in the profile. A file that already names the
// locale is left alone. Never fails towards its caller; the suite then runs with whatever
// profile exists.
void writeOfficeLocaleProfile(const QString &profileFolder, const QString &locale);

// The two configuration items that carry the locale, as one text (no final line feed).
QString officeLocaleItems(const QString &locale);

// The file in a profile folder whose lock (flock) is held for each run.
QString officeProfileLockFile(const QString &profileFolder);

// Two suite runs on one profile hand their work to each other or fail, so every run holds its
// profile's lock for as long as it runs, across threads and across processes (two instances
// of the program, parallel tests). Runs on different profiles do not wait for each other.
class OfficeProfileLock final
{
public:
    explicit OfficeProfileLock(const QString &profileFolder);
    ~OfficeProfileLock();
    OfficeProfileLock(const OfficeProfileLock &) = delete;
    OfficeProfileLock &operator=(const OfficeProfileLock &) = delete;

private:
    struct Held;
    std::unique_ptr<Held> m_held;
};

} // namespace qb
