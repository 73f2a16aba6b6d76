/*
 * Locates the optional outside tools by probing candidate paths and keeps the latest result for
 * readers on any thread. Both constructors run detect(), which searches without the lock, swaps
 * the new set in under the mutex, and emits one signal per changed path after unlocking. Readers
 * go through snapshot(), which copies the whole set under the same mutex.
 */
#include "Engines.h"

#include "AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {
namespace {

// Exists, is a file (a link is followed) and this user may run it.
bool isExecutableFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st { };
    // The regular-file test is needed because access() with X_OK also succeeds on a folder that
    // may be entered. stat() follows links, so a dangling link fails here.
    return stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && access(native.constData(), X_OK) == 0;
}

QString firstExecutable(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (isExecutableFile(path))
            return path;
    }
    return {};
}

// Folder-major: every name in the first folder before any name in the second.
QString findProgram(const QStringList &folders, const QStringList &names)
{
    for (const QString &folder : folders) {
        for (const QString &name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (isExecutableFile(path))
                return path;
        }
    }
    return {};
}

// unrar-free answers like unrar and reports success without extracting anything.
bool isUnrarFree(const QString &path)
{
    // Links are resolved first, since the program may be installed as plain "unrar": a link
    // /usr/bin/unrar ending at /usr/bin/unrar-free is recognised by its target's name.
    return QFileInfo(path).canonicalFilePath().section(QLatin1Char('/'), -1).startsWith(QLatin1String("unrar-free"));
}

// Plain joining, so the root needs no trailing slash and the paths must start with one: "/tmp/x"
// and "/usr/bin" give "/tmp/x/usr/bin".
QStringList prefixed(const QString &root, const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out.append(root + path);
    return out;
}

} // namespace

EngineLocations EngineLocations::standard(const QString &home)
{
    const QString bundle = QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice");
    EngineLocations places;
    places.ffmpegPaths = {QStringLiteral("/opt/homebrew/bin/ffmpeg"), QStringLiteral("/usr/local/bin/ffmpeg"),
                          QStringLiteral("/opt/local/bin/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg")};
    places.sofficePaths = {bundle,
                           home + bundle,
                           QStringLiteral("/opt/homebrew/bin/soffice"),
                           QStringLiteral("/usr/local/bin/soffice"),
                           QStringLiteral("/usr/bin/soffice"),
                           QStringLiteral("/usr/lib/libreoffice/program/soffice")};
    places.programFolders
        = {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/local/bin"),
           home + QStringLiteral("/.local/bin"), QStringLiteral("/usr/bin")};
    return places;
}

EngineLocations EngineLocations::rootedAt(const QString &root) const
{
    // The values follow the declaration order of the three fields. All are string lists, so a swap
    // would still compile.
    return {prefixed(root, ffmpegPaths), prefixed(root, sofficePaths), prefixed(root, programFolders)};
}

Engines &Engines::shared()
{
    // Built once even when several threads ask together, and never deleted, so it stays usable
    // while other static objects are destroyed at exit.
    static Engines *instance = [] {
        auto *engines = new Engines;
        // The first caller may be a worker thread. An object can be pushed to another thread only
        // from the one it lives in, which is the current one here. With no application object yet,
        // it stays on the calling thread.
        if (auto *app = QCoreApplication::instance(); app && engines->thread() != app->thread())
            engines->moveToThread(app->thread());
        return engines;
    }();
    return *instance;
}

Engines::Engines(QObject *parent)
    : QObject(parent)
{
    // Nothing can be connected to the object yet, so the signals of this first detection reach no
    // one; users read the starting values instead.
    detect();
}

Engines::Engines(EngineLocations locations, QObject *parent)
    : QObject(parent)
    , m_locations(std::move(locations))
{
    detect();
}

EngineSet Engines::find(const EngineLocations &places)
{
    const QStringList &folders = places.programFolders;
    EngineSet found;
    found.ffmpeg = firstExecutable(places.ffmpegPaths);
    found.soffice = firstExecutable(places.sofficePaths);
    // Folder order outranks name order: with 7zz in /usr/bin and 7z in /usr/local/bin, the result
    // is /usr/local/bin/7z.
    found.sevenZip = findProgram(folders, {QStringLiteral("7zz"), QStringLiteral("7z"), QStringLiteral("7za")});
    found.rar = findProgram(folders, {QStringLiteral("rar")});
    found.unar = findProgram(folders, {QStringLiteral("unar")});
    found.unrar = findProgram(folders, {QStringLiteral("unrar")});
    if (!found.unrar.isEmpty() && isUnrarFree(found.unrar))
        found.unrar.clear();
    found.zstd = findProgram(folders, {QStringLiteral("zstd")});
    found.brotli = findProgram(folders, {QStringLiteral("brotli")});
    found.lrzip = findProgram(folders, {QStringLiteral("lrzip")});
    found.wimlib = findProgram(folders, {QStringLiteral("wimlib-imagex"), QStringLiteral("wimcapture")});
    return found;
}

void Engines::detect()
{
    // The file checks run before the mutex is taken, so readers wait just for the swap below.
    const EngineSet found = find(m_locations ? *m_locations : EngineLocations::standard(AppPaths::home()));
    EngineSet before;
    {
        QMutexLocker lock(&m_mutex);
        // Old and new sets are exchanged under one lock, so the comparison below is against
        // exactly the set that was replaced.
        before = m_current;
        m_current = found;
    }
    // Notify in field order, and only for what changed.
    const auto notify = [this](const QString &old, const QString &now, void (Engines::*signal)(const QString &)) {
        // Emitted with the mutex released: a directly connected slot may call a getter, which
        // locks the same non-recursive mutex and would otherwise deadlock. Such a slot also finds
        // the complete new set already in place.
        if (old != now)
            emit(this->*signal)(now);
    };
    notify(before.ffmpeg, found.ffmpeg, &Engines::ffmpegChanged);
    notify(before.soffice, found.soffice, &Engines::sofficeChanged);
    notify(before.sevenZip, found.sevenZip, &Engines::sevenZipChanged);
    notify(before.rar, found.rar, &Engines::rarChanged);
    notify(before.unar, found.unar, &Engines::unarChanged);
    notify(before.unrar, found.unrar, &Engines::unrarChanged);
    notify(before.zstd, found.zstd, &Engines::zstdChanged);
    notify(before.brotli, found.brotli, &Engines::brotliChanged);
    notify(before.lrzip, found.lrzip, &Engines::lrzipChanged);
    notify(before.wimlib, found.wimlib, &Engines::wimlibChanged);
}

EngineSet Engines::snapshot() const
{
    // The copy is finished before the lock is released, so its fields belong to one detection. Two
    // separate getter calls take two snapshots and may straddle a detection; take one snapshot
    // when paths must agree.
    QMutexLocker lock(&m_mutex);
    return m_current;
}

} // namespace qb

#include "moc_Engines.cpp"
