#pragma once

#include "MainThreadInbox.h"
#include "ReleaseInfo.h"
#include "UpdatePhase.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

namespace qb {

class HttpClient;

// What the restart needs: the script and its arguments (see ProgramSwap::restartScript).
struct RestartPlan {
    QString script;
    qint64 oldProcess = 0;
    QString program;
    QString backup;
    QString jobFolder;
    int waitTenths = 100;
};

// What the installer takes from the running program; tests hand in their own.
struct UpdateInstallerSetup {
    // The release key's public half (raw 32 bytes); without it nothing is installed.
    QByteArray publicKey;
    // The install folder of the running program; none when it does not run from one.
    std::function<std::optional<QString>()> installRoot;
    // Starts the restart script detached from the program; false when it could not start.
    std::function<bool(const RestartPlan &)> restart;
    // Ends the program once the restart is under way.
    std::function<void()> quit;

    // The built-in key, the running program's install folder, /bin/sh and the application's quit.
    static UpdateInstallerSetup standard();
};

// Installs an offered release: minimum system, key and install folder first; then the download
// into a private temporary folder; then, off the GUI thread, the signature check, confined
// unpacking, a copy beside the install, the version check of that copy and the atomic swap; last
// the restart and quit. Every step reports through the phase it is given; a failure removes the
// temporary folder and leaves the installed program as it was.
class UpdateInstaller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateInstaller)
public:
    UpdateInstaller(HttpClient &http, UpdateInstallerSetup setup, std::function<void(const UpdatePhase &)> setPhase,
                    QObject *parent = nullptr);
    ~UpdateInstaller() override;

    void install(const ReleaseInfo &release, const QUrl &downloadURL);
    const UpdateInstallerSetup &setup() const { return m_setup; }

    // A swapped install waiting for its restart.
    struct Prepared {
        QString program;
        QString backup;
        QString script;
    };

private:
    void onDownloaded(const ReleaseInfo &release);
    void onPrepared(const ReleaseInfo &release, const Prepared &prepared);
    void fail(const QString &reason);
    void failInstall(const QString &reason);

    HttpClient &m_http;
    UpdateInstallerSetup m_setup;
    std::function<void(const UpdatePhase &)> m_setPhase;
    MainThreadInbox m_inbox;
    QString m_jobFolder;
    QString m_root;
};

} // namespace qb
