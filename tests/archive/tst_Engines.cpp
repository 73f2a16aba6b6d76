/*
 * Checks how external programs are located, reported and re-detected. Most tests build a fake file
 * tree under a temporary root, put small scripts at the usual paths, and point Engines at it
 * through rootedAt, so the machine's own tools stay out of play. Constructing Engines already runs
 * one detection; later changes on disk are seen after another detect() call. Results are read
 * through getters, properties, change signals or a snapshot copy.
 */
#include "Engines.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

using namespace qb;

namespace {

// A fake program below the test root.
void install(const QString &root, const QString &path, bool executable = true)
{
    // A failed write is recorded as a test failure but leaves this helper only; the calling test
    // function carries on.
    QVERIFY(test::writeFile(root + path, "#!/bin/sh\nexit 0\n"));
    QFile::setPermissions(root + path,
                          executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class EnginesTest : public QObject
{
    Q_OBJECT
private slots:
    void nothingInstalled()
    {
        test::TestEnvironment env;
        Engines engines(EngineLocations::standard("/home/u").rootedAt(env.root()));
        QCOMPARE(engines.snapshot(), EngineSet());
        // The spy is attached after construction, so it sees the second detection alone. That one
        // finds the same nothing as before and must stay silent.
        QSignalSpy spy(&engines, &Engines::sevenZipChanged);
        engines.detect();
        QCOMPARE(spy.count(), 0);
    }

    void searchOrder_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QString home = "/home/u";
        // The folder is the outer loop of the search and the program name the inner one: 7z in
        // /opt/homebrew/bin beats 7zz in /usr/local/bin, although 7zz is preferred inside a single
        // folder.
        QTest::newRow("earlier folder wins over name order")
            << QStringList{"/opt/homebrew/bin/7z", "/usr/local/bin/7zz"} << "sevenZip"
            << "/opt/homebrew/bin/7z";
        QTest::newRow("7za in the first folder before 7zz in the second")
            << QStringList{"/usr/local/bin/7zz", "/opt/homebrew/bin/7za"} << "sevenZip"
            << "/opt/homebrew/bin/7za";
        QTest::newRow("names in order within a folder")
            << QStringList{"/usr/local/bin/7za", "/usr/local/bin/7zz"} << "sevenZip"
            << "/usr/local/bin/7zz";
        QTest::newRow("home .local/bin before /usr/bin")
            << QStringList{"/usr/bin/zstd", home + "/.local/bin/zstd"} << "zstd" << home + "/.local/bin/zstd";
        QTest::newRow("/usr/bin last") << QStringList{"/usr/bin/brotli"} << "brotli"
                                       << "/usr/bin/brotli";
        // The wimlib entry is satisfied by wimcapture without any other program of that toolset.
        QTest::newRow("wimcapture alone") << QStringList{"/usr/bin/wimcapture"} << "wimlib"
                                          << "/usr/bin/wimcapture";
        QTest::newRow("ffmpeg fixed paths") << QStringList{"/usr/bin/ffmpeg", "/opt/local/bin/ffmpeg"} << "ffmpeg"
                                            << "/opt/local/bin/ffmpeg";
        QTest::newRow("LibreOffice in the home Applications folder")
            << QStringList{home + "/Applications/LibreOffice.app/Contents/MacOS/soffice", "/usr/bin/soffice"}
            << "soffice" << home + "/Applications/LibreOffice.app/Contents/MacOS/soffice";
        QTest::newRow("LibreOffice of the distribution")
            << QStringList{"/usr/lib/libreoffice/program/soffice"} << "soffice"
            << "/usr/lib/libreoffice/program/soffice";
        // Names must match in full. An empty expectation stands for "not found".
        QTest::newRow("rar is not unrar") << QStringList{"/usr/bin/unrar"} << "rar"
                                          << "";
    }
    void searchOrder()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        for (const QString &path : installed)
            install(env.root(), path);
        Engines engines(EngineLocations::standard("/home/u").rootedAt(env.root()));
        // The field is a property name looked up at run time. An unknown name gives an invalid
        // QVariant, whose string is empty and looks just like an absent tool, so the table must
        // spell the properties exactly.
        const QString found = engines.property(field.toLatin1()).toString();
        // Found paths include the test root, whereas the table lists them without it, so the root
        // is put in front, except for an absent tool.
        QCOMPARE(found, expected.isEmpty() ? QString() : env.root() + expected);
    }

    void linksKeptAndNonExecutablesSkipped()
    {
        test::TestEnvironment env;
        const QString root = env.root();
        // This copy sits in an earlier folder but lacks the execute bit. The search must pass over
        // it and go on to /usr/local/bin instead of giving up.
        install(root, "/opt/homebrew/bin/unar", false);
        install(root, "/usr/local/bin/unar");
        install(root, "/elsewhere/lrzip-real");
        QDir().mkpath(root + "/opt/local/bin");
        // The reported path is that of the link, not the resolved lrzip-real, so a tool keeps the
        // name it was found under.
        QVERIFY(QFile::link(root + "/elsewhere/lrzip-real", root + "/opt/local/bin/lrzip"));
        QDir().mkpath(root + "/usr/local/bin/zstd"); // a folder is not a program
        Engines engines(EngineLocations::standard("/home/u").rootedAt(root));
        QCOMPARE(engines.unar(), root + "/usr/local/bin/unar");
        QCOMPARE(engines.lrzip(), root + "/opt/local/bin/lrzip");
        QCOMPARE(engines.zstd(), QString());
    }

    void unrarFreeCountsAsAbsent()
    {
        test::TestEnvironment env;
        const QString root = env.root();
        install(root, "/usr/bin/unrar-free");
        // The link is called unrar but leads to unrar-free. Detection has to look at the target to
        // reject it, as the name alone would match.
        QVERIFY(QFile::link(root + "/usr/bin/unrar-free", root + "/usr/bin/unrar"));
        Engines engines(EngineLocations::standard("/home/u").rootedAt(root));
        QCOMPARE(engines.unrar(), QString());

        // Removing the link first makes the new unrar a file of its own; otherwise the path would
        // still lead to unrar-free. The tool then shows up after detect().
        QFile::remove(root + "/usr/bin/unrar");
        install(root, "/usr/bin/unrar");
        engines.detect();
        QCOMPARE(engines.unrar(), root + "/usr/bin/unrar");
    }

    void changesNotifyAndSnapshotsStay()
    {
        test::TestEnvironment env;
        const QString root = env.root();
        install(root, "/usr/local/bin/brotli");
        Engines engines(EngineLocations::standard("/home/u").rootedAt(root));
        // The snapshot is a copy by value. It keeps the brotli path after the program is deleted,
        // so work in progress can hold on to one consistent set.
        const EngineSet before = engines.snapshot();
        QSignalSpy brotli(&engines, &Engines::brotliChanged);
        QSignalSpy ffmpeg(&engines, &Engines::ffmpegChanged);

        engines.detect();
        QCOMPARE(brotli.count(), 0);

        QFile::remove(root + "/usr/local/bin/brotli");
        engines.detect();
        QCOMPARE(brotli.count(), 1);
        // The signal carries the new value, which is empty for a tool that has disappeared.
        QCOMPARE(brotli.first().first().toString(), QString());
        QCOMPARE(ffmpeg.count(), 0);
        QCOMPARE(before.brotli, root + "/usr/local/bin/brotli");
        QCOMPARE(engines.brotli(), QString());
    }

    void snapshotsFromWorkersAreConsistent()
    {
        test::TestEnvironment env;
        install(env.root(), "/usr/bin/7zz");
        install(env.root(), "/usr/bin/zstd");
        Engines engines(EngineLocations::standard("/home/u").rootedAt(env.root()));
        const EngineSet expected = engines.snapshot();
        // The worker reads 2000 snapshots while this thread repeats the detection. The files never
        // change, so a snapshot that differs from the expected one would expose a half-updated
        // record.
        QFuture<bool> readers = QtConcurrent::run([&engines, expected] {
            for (int i = 0; i < 2000; ++i) {
                if (!(engines.snapshot() == expected))
                    return false;
            }
            return true;
        });
        for (int i = 0; i < 50; ++i)
            engines.detect();
        // result() blocks until the worker is done, which also keeps the referenced engines object
        // alive for as long as it is read.
        QVERIFY(readers.result());
    }

    void sharedInstanceIsOneAndDetected()
    {
        // Comparing addresses shows that repeated calls return the same object, not equal copies.
        QCOMPARE(&Engines::shared(), &Engines::shared());
        // The tools this machine has installed are found where the distribution puts them.
        if (QFile::exists("/usr/bin/bsdtar") && QFile::exists("/usr/bin/7zz"))
            QVERIFY(!Engines::shared().sevenZip().isEmpty());
    }
};

QTEST_GUILESS_MAIN(EnginesTest)
#include "tst_Engines.moc"
