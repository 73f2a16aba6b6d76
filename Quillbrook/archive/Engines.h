#pragma once

#include "EngineSet.h"

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <optional>

namespace qb {

// Where the outside tools are looked for.
struct EngineLocations {
    QStringList ffmpegPaths; // fixed candidates, in order
    QStringList sofficePaths; // fixed candidates, in order
    QStringList programFolders; // searched folder by folder for the tools known by program name

    // The standard places for a home folder (no trailing slash).
    static EngineLocations standard(const QString &home);
    // The same places below another root folder, for tests.
    EngineLocations rootedAt(const QString &root) const;
};

// The live record of where each optional outside tool is; an empty path means not found.
// Detection tests fixed candidate paths for an executable file; it runs no tool. A found path
// is kept as tested (a symbolic link is not resolved). A property changes, and notifies, only
// when a detection finds something different. Snapshots are consistent from any thread.
class Engines final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Engines)
    Q_PROPERTY(QString ffmpeg READ ffmpeg NOTIFY ffmpegChanged)
    Q_PROPERTY(QString soffice READ soffice NOTIFY sofficeChanged)
    Q_PROPERTY(QString sevenZip READ sevenZip NOTIFY sevenZipChanged)
    Q_PROPERTY(QString rar READ rar NOTIFY rarChanged)
    Q_PROPERTY(QString unar READ unar NOTIFY unarChanged)
    Q_PROPERTY(QString unrar READ unrar NOTIFY unrarChanged)
    Q_PROPERTY(QString zstd READ zstd NOTIFY zstdChanged)
    Q_PROPERTY(QString brotli READ brotli NOTIFY brotliChanged)
    Q_PROPERTY(QString lrzip READ lrzip NOTIFY lrzipChanged)
    Q_PROPERTY(QString wimlib READ wimlib NOTIFY wimlibChanged)
public:
    // The process-wide instance, detected on first use; it lives on the GUI thread.
    static Engines &shared();

    // Standard places under the current home folder, read anew at every detection.
    explicit Engines(QObject *parent = nullptr);
    // Fixed places (tests).
    explicit Engines(EngineLocations locations, QObject *parent = nullptr);

    void detect();
    EngineSet snapshot() const;

    QString ffmpeg() const { return snapshot().ffmpeg; }
    QString soffice() const { return snapshot().soffice; }
    QString sevenZip() const { return snapshot().sevenZip; }
    QString rar() const { return snapshot().rar; }
    QString unar() const { return snapshot().unar; }
    QString unrar() const { return snapshot().unrar; }
    QString zstd() const { return snapshot().zstd; }
    QString brotli() const { return snapshot().brotli; }
    QString lrzip() const { return snapshot().lrzip; }
    QString wimlib() const { return snapshot().wimlib; }

    // Pure detection over the given places.
    static EngineSet find(const EngineLocations &locations);

signals:
    void ffmpegChanged(const QString &path);
    void sofficeChanged(const QString &path);
    void sevenZipChanged(const QString &path);
    void rarChanged(const QString &path);
    void unarChanged(const QString &path);
    void unrarChanged(const QString &path);
    void zstdChanged(const QString &path);
    void brotliChanged(const QString &path);
    void lrzipChanged(const QString &path);
    void wimlibChanged(const QString &path);

private:
    std::optional<EngineLocations> m_locations;
    mutable QMutex m_mutex;
    EngineSet m_current;
};

} // namespace qb
