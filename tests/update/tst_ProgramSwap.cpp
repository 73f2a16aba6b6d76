#include "InstallLocation.h"
#include "ProgramSwap.h"
#include "TestEnvironment.h"
#include "TestRelease.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

using namespace qb;

namespace {

QByteArray readProgramFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installed program (1.4.0) and an unpacked release (2.0.0) in a temporary folder.
struct SwapFixture {
    test::TestEnvironment env;
    QString root = env.path("opt/quillbrook");
    QString release = env.path("unpacked/quillbrook");
    QString job = env.path("job");

    SwapFixture()
    {
        writeProgram(root, "1.4.0");
        (void)InstallLocation::writeMarker(root);
        writeProgram(release, "2.0.0");
        QDir().mkpath(job);
        test::writeFile(job + "/restart.sh", ProgramSwap::restartScript());
    }
    static void writeProgram(const QString &folder, const QString &version)
    {
        test::writeFile(folder + "/bin/Quillbrook", test::programScript(version));
        QFile::setPermissions(folder + "/bin/Quillbrook", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList besideRoot() const
    {
        QStringList names = QDir(env.path("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("quillbrook"));
        return names;
    }
    // Runs the restart script as the program would start it, for the process `oldProcess`.
    void startRestart(QProcess &script, qint64 oldProcess, const QString &backup, int waitTenths)
    {
        script.start(QStringLiteral("/bin/sh"),
                     {job + "/restart.sh", QString::number(oldProcess), root + "/bin/Quillbrook", backup, job,
                      QString::number(waitTenths)});
        QVERIFY(script.waitForStarted());
    }
};

// A process standing in for the old program while it quits.
struct OldProgram {
    QProcess process;
    OldProgram()
    {
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        process.waitForStarted();
    }
    ~OldProgram() { end(); }
    void end()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(); // reaped: no longer answers kill -0
        }
    }
};

} // namespace

class ProgramSwapTest : public QObject
{
    Q_OBJECT
private slots:
    // The copy is swapped in; the restart waits for the old process, then starts the new
    // program and only then removes the backup.
    void theRestartWaitsForTheOldProgram()
    {
        SwapFixture f;
        const auto copy = ProgramSwap::copyBeside(f.release, f.root);
        QVERIFY(copy.ok());
        const auto backup = ProgramSwap::swap(*copy, f.root);
        QVERIFY(backup.ok());
        QCOMPARE(readProgramFile(f.root + "/bin/Quillbrook"), test::programScript("2.0.0"));
        QCOMPARE(InstallLocation::rootOf(f.root + "/bin/Quillbrook"), std::optional<QString>(f.root));
        QCOMPARE(readProgramFile(*backup + "/bin/Quillbrook"), test::programScript("1.4.0"));
        QVERIFY(!QFile::exists(*copy));

        OldProgram old;
        QProcess script;
        f.startRestart(script, old.process.processId(), *backup, 600);
        // While the old program runs the script neither starts the new one nor removes the backup.
        QVERIFY(!script.waitForFinished(300));
        QVERIFY(!QFile::exists(f.root + "/started"));
        QVERIFY(QFile::exists(*backup));

        old.end();
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.root + "/started"), 30000);
        QVERIFY(!QFile::exists(*backup));
        QVERIFY(!QFile::exists(f.job));
        QCOMPARE(f.besideRoot(), QStringList());
    }

    // An old program that does not end in time: the script gives up without starting a second
    // copy, and leaves the backup for the next start to tidy.
    void theWaitIsBounded()
    {
        SwapFixture f;
        const auto backup = ProgramSwap::swap(*ProgramSwap::copyBeside(f.release, f.root), f.root);
        QVERIFY(backup.ok());
        OldProgram old;
        QProcess script;
        f.startRestart(script, old.process.processId(), *backup, 2);
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 1);
        QVERIFY(!QFile::exists(f.root + "/started"));
        QVERIFY(QFile::exists(*backup));
    }

    // A copy that cannot be made leaves the install and its folder exactly as they were.
    void aFailedCopyLeavesTheInstallIntact()
    {
        SwapFixture f;
        QVERIFY(::mkfifo(QFile::encodeName(f.release + "/bin/pipe").constData(), 0600) == 0);
        const auto copy = ProgramSwap::copyBeside(f.release, f.root);
        QVERIFY(!copy.ok());
        QVERIFY(!copy.error().message.isEmpty());
        QCOMPARE(f.besideRoot(), QStringList());
        QCOMPARE(readProgramFile(f.root + "/bin/Quillbrook"), test::programScript("1.4.0"));
        QVERIFY(InstallLocation::rootOf(f.root + "/bin/Quillbrook").has_value());
    }

    // Leftovers of processes that ended go; those of a running process stay.
    void leftoversOfEndedProcessesAreRemoved()
    {
        SwapFixture f;
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted());
        const qint64 endedId = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString uuid = QStringLiteral("0F0F0F0F-1234-5678-9ABC-DEF012345678");
        const QString dead = f.env.path("opt/.quillbrook.old-p%1-%2").arg(endedId).arg(uuid);
        const QString deadCopy = f.env.path("opt/.quillbrook.new-p%1-%2").arg(endedId).arg(uuid);
        const QString live = ProgramSwap::sideName(f.root, QStringLiteral("old"));
        const QString other = f.env.path("opt/.otherprogram.old-p%1-%2").arg(endedId).arg(uuid);
        // Not a name the program gives: the name's pattern holds to its very end.
        const QString lineFeed = dead + "\n";
        for (const QString &folder : {dead, deadCopy, live, other, lineFeed})
            QVERIFY(QDir().mkpath(folder + "/bin"));
        QCOMPARE(ProgramSwap::removeLeftovers(f.root), 2);
        QVERIFY(!QFile::exists(dead));
        QVERIFY(!QFile::exists(deadCopy));
        QVERIFY(QFile::exists(live));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(lineFeed));
        QVERIFY(QFile::exists(f.root + "/bin/Quillbrook"));
    }

    // Only a folder with the marker is an install: never a build folder or a system package.
    void onlyAMarkedFolderIsAnInstall()
    {
        SwapFixture f;
        QCOMPARE(InstallLocation::rootOf(f.root + "/bin/Quillbrook"), std::optional<QString>(f.root));
        QCOMPARE(InstallLocation::rootOf(f.release + "/bin/Quillbrook"), std::nullopt);
        QCOMPARE(InstallLocation::rootOf(f.root + "/Quillbrook"), std::nullopt);
        QVERIFY(InstallLocation::isReplaceable(f.root));
    }
};

QTEST_GUILESS_MAIN(ProgramSwapTest)
#include "tst_ProgramSwap.moc"
