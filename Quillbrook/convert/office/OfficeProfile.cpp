/*
 * Names, fills and guards the profile folder that the office suite runs with. The folder name
 * depends on the locale, so runs in different locales get separate profiles and separate locks.
 * The locale is put into the profile by editing its settings file as text, and problems there are
 * not reported. OfficeProfileLock takes a mutex of this process first and the lock on a file in
 * the folder second, and gives them up in the opposite order.
 */
#include "OfficeProfile.h"

#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <cerrno>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qb {
namespace {

const QString profileName = QStringLiteral("Quillbrook-LibreOffice-profile");
const QString closingTag = QStringLiteral("</oor:items>");

QString newProfileFile(const QString &locale)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\""
                          " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
                          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n")
        + officeLocaleItems(locale) + QLatin1Char('\n') + closingTag;
}

std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs when the result is turned into a QString, so hasError means something only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void writeUtf8(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and commit renames it, so the settings file is replaced
    // whole or left as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.toUtf8());
    file.commit();
}

// One mutex per profile folder for the life of the process.
std::mutex &profileMutex(const QString &profileFolder)
{
    static std::mutex tableLock;
    static std::map<QString, std::mutex> table;
    const std::lock_guard guard(tableLock);
    // A std::map never moves its elements and none is erased here, so the reference stays valid
    // after the table is unlocked. Cleaning the path gives "/a/p" and "/a/p/" the same mutex.
    return table[QDir::cleanPath(profileFolder)];
}

} // namespace

std::optional<QString> officeProfileFolder(const QString &locale)
{
    const auto base = privateTempFolder();
    if (!base)
        return std::nullopt;
    QString name = profileName;
    if (!locale.isEmpty())
        name += QLatin1Char('-') + locale;
    return *base + QLatin1Char('/') + name;
}

QString officeProfileUrl(const QString &profileFolder)
{
    QString path = QDir::cleanPath(QDir(profileFolder).absolutePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

QString officeLocaleItems(const QString &locale)
{
    const auto item = [&locale](const char *name) {
        return QStringLiteral("<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"%1\" oor:op=\"fuse\">"
                              "<value>%2</value></prop></item>")
            .arg(QLatin1String(name), locale);
    };
    return item("ooSetupSystemLocale") + QLatin1Char('\n') + item("ooLocale");
}

void writeOfficeLocaleProfile(const QString &profileFolder, const QString &locale)
{
    const QString userFolder = profileFolder + QStringLiteral("/user");
    QDir().mkpath(userFolder);
    const QString file = userFolder + QStringLiteral("/registrymodifications.xcu");

    if (const auto text = readUtf8(file)) {
        const QString value = QStringLiteral("<value>") + locale + QStringLiteral("</value>");
        if (text->contains(value) && text->contains(QStringLiteral("ooSetupSystemLocale")))
            return;
        // The new items go in just before the closing tag, so the other settings in the file
        // survive. A file that is missing, is not valid UTF-8 or has no closing tag is replaced by
        // a new one below.
        const qsizetype end = text->indexOf(closingTag);
        if (end >= 0) {
            QString patched = *text;
            patched.replace(end, closingTag.size(), officeLocaleItems(locale) + QLatin1Char('\n') + closingTag);
            writeUtf8(file, patched);
            return;
        }
    }
    writeUtf8(file, newProfileFile(locale));
}

QString officeProfileLockFile(const QString &profileFolder)
{
    return QDir::cleanPath(profileFolder) + QStringLiteral("/quillbrook.lock");
}

// The file lock is what keeps another process out; the mutex orders this process's own runs
// so that they do not all sit in the kernel's queue.
struct OfficeProfileLock::Held {
    std::unique_lock<std::mutex> lock;
    int descriptor = -1;

    // The body runs before the members are destroyed, so the file lock is gone before the mutex
    // lets the next thread in.
    ~Held()
    {
        if (descriptor >= 0)
            ::close(descriptor); // closing releases the lock
    }
};

OfficeProfileLock::OfficeProfileLock(const QString &profileFolder)
    : m_held(new Held{std::unique_lock(profileMutex(profileFolder))})
{
    QDir().mkpath(profileFolder);
    const QByteArray path = QFile::encodeName(officeProfileLockFile(profileFolder));
    // O_CLOEXEC keeps the descriptor out of started programs; an flock lasts while any copy of its
    // descriptor is open, so an inherited one would hold the lock after the close here.
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return; // the suite cannot use this profile either; its run reports the failure
    int result;
    // A signal can interrupt the wait for another process, so the call is repeated.
    do {
        result = ::flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    m_held->descriptor = descriptor;
}

// Defined here because the unique_ptr needs the complete Held to delete it.
OfficeProfileLock::~OfficeProfileLock() = default;

} // namespace qb
