/*
 * Runs updatedb and plocate as child processes and times them by the wall clock, process start
 * included. The constructor looks both programs up once; updatedb() then writes the database file
 * that search() reads, so it has to run first.
 */
#include "Plocate.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace qb::bench {

double timeCommand(const QString &program, const QStringList &arguments)
{
    // Output goes to the null device, so neither printing nor reading it through a pipe enters the
    // time.
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? seconds : -1;
}

// findExecutable gives an empty string for a program it does not find, which is what isAvailable()
// tests.
Plocate::Plocate(const QString &tree, const QString &databaseFile)
    : m_tree(tree)
    , m_database(databaseFile)
    , m_updatedb(QStandardPaths::findExecutable(QStringLiteral("updatedb")))
    , m_plocate(QStandardPaths::findExecutable(QStringLiteral("plocate")))
{ }

double Plocate::updatedb() const
{
    if (!isAvailable())
        return -1;
    // Nothing pruned (the system's settings leave out /tmp) and no visibility check: the same
    // entries the index holds.
    return timeCommand(m_updatedb,
                       {QStringLiteral("--prunepaths"), QString(), QStringLiteral("--prunefs"), QString(),
                        QStringLiteral("--prunenames"), QString(), QStringLiteral("--prune-bind-mounts"),
                        QStringLiteral("no"), QStringLiteral("-l"), QStringLiteral("no"), QStringLiteral("-U"), m_tree,
                        QStringLiteral("-o"), m_database});
}

double Plocate::search(const QString &query, int limit) const
{
    if (!isAvailable())
        return -1;
    // Not done through timeCommand, which takes exit code 1 for a failure.
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // The "--" ends the options, so a query that begins with a dash is still taken as text to
    // search for.
    process.start(m_plocate,
                  {QStringLiteral("-d"), m_database, QStringLiteral("-b"), QStringLiteral("-i"), QStringLiteral("-l"),
                   QString::number(limit), QStringLiteral("--"), query});
    // -1 means no time limit; the default would give up after 30 seconds.
    process.waitForFinished(-1);
    const double millis = double(timer.nsecsElapsed()) / 1e6;
    // Exit code 1 only says nothing matched.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() <= 1 ? millis : -1;
}

} // namespace qb::bench
