// Runs one update check as the program does, with everything the program links, then lists
// the libraries of the network stack mapped into this process: the helper does the fetching,
// so there should be none.
// Usage: test_update_check_probe MANIFEST-URL HELPER DEFAULTS-FILE
#include "DefaultsStore.h"
#include "HttpClient.h"
#include "UpdateChecker.h"
#include "UpdateSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

using namespace qb;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    HttpClient::setPlainHttpAllowedForLoopback(true);
    HttpClient::setHelperProgram(QString::fromLocal8Bit(argv[2]));
    DefaultsStore store(QString::fromLocal8Bit(argv[3]));
    store.setString(UpdateSettings::manifestURLKey, QString::fromLocal8Bit(argv[1]));
    UpdateInstallerSetup setup;
    setup.installRoot = [] { return std::nullopt; };
    HttpClient http;
    UpdateChecker checker(store, http, std::move(setup));
    QObject::connect(&checker, &UpdateChecker::phaseChanged, &app, [&app](const UpdatePhase &phase) {
        if (!phase.isBusy())
            app.quit();
    });
    checker.checkNow();
    app.exec();
    std::printf("phase %d\n", int(checker.phase().kind()));
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 3;
    static const QRegularExpression network(
        QStringLiteral("libQt6Network|libssl|libcrypto|opensslbackend|certonlybackend|libgssapi|libproxy"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && network.match(path).hasMatch() && !found.contains(path))
            found << path;
    }
    for (const QString &path : found)
        std::printf("%s\n", qPrintable(path));
    return 0;
}
