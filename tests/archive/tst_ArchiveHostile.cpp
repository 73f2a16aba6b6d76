#include "ArchiveCompressor.h"
#include "Engines.h"
#include "ProcessRunner.h"
#include "RawNames.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

namespace {

const EngineSet &installed()
{
    static const EngineSet engines = Engines::find(EngineLocations::standard(QDir::homePath()));
    return engines;
}

// The three tool orders every hostile archive is tried under.
EngineSet engineOrder(const QString &order)
{
    EngineSet engines = installed();
    if (order == "no 7-Zip")
        engines.sevenZip.clear();
    if (order == "bsdtar only")
        engines = EngineSet();
    return engines;
}

// Everything below a folder, by the bytes of its names: type, mode, size, contents or link
// target. A change anywhere shows as a different map.
using Snapshot = QMap<QByteArray, QByteArray>;

void snapshotInto(const QByteArray &folder, const QByteArray &relative, Snapshot &snapshot)
{
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    closedir(dir);
    for (const QByteArray &name : names) {
        const QByteArray path = folder + '/' + name;
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        struct stat st {};
        if (lstat(path.constData(), &st) != 0)
            continue;
        QByteArray value = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qint64(st.st_nlink)) + ' ';
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(path.constData(), target, sizeof target);
            value += QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            FILE *f = fopen(path.constData(), "rb");
            QByteArray data;
            char buffer[65536];
            size_t got = 0;
            while (f && (got = fread(buffer, 1, sizeof buffer, f)) > 0)
                data.append(buffer, qsizetype(got));
            if (f)
                fclose(f);
            value += QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
        }
        snapshot.insert(key, value);
        if (S_ISDIR(st.st_mode))
            snapshotInto(path, key, snapshot);
    }
}

Snapshot snapshotOf(const QString &folder)
{
    Snapshot snapshot;
    snapshotInto(bytesOfName(folder), {}, snapshot);
    return snapshot;
}

QByteArray readBytes(const QByteArray &path)
{
    QByteArray data;
    if (FILE *f = fopen(path.constData(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, f)) > 0)
            data.append(buffer, qsizetype(got));
        fclose(f);
    }
    return data;
}

QByteArray linkTarget(const QByteArray &path)
{
    char target[4096];
    const ssize_t n = readlink(path.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

bool anyJobFolder(const Snapshot &snapshot)
{
    for (const QByteArray &key : snapshot.keys()) {
        const QByteArray name = key.mid(key.lastIndexOf('/') + 1);
        if (name.startsWith(".Quillbrook-") || name.startsWith("joined-"))
            return true;
    }
    return false;
}

} // namespace

class ArchiveHostileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixtures;
    QString m_absoluteTarget;

private slots:
    void initTestCase()
    {
        QVERIFY2(!installed().sevenZip.isEmpty(), "7-Zip is needed (scripts/install-deps)");
        QVERIFY(m_fixtures.isValid());
        // The absolute name the archives aim at; it lies where no test writes otherwise.
        m_absoluteTarget = m_fixtures.filePath("absolute-target.txt");
        ProcessRequest make;
        make.program = QStringLiteral("/usr/bin/python3");
        make.arguments = { QStringLiteral(QB_HOSTILE_FIXTURES), m_fixtures.filePath("a"), m_absoluteTarget };
        QDir().mkpath(m_fixtures.filePath("a"));
        const ProcessResult made = runProcess(make);
        QVERIFY2(made.succeeded(), made.output.constData());
    }

    void staysInside_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("outcome"); // "refused", "delivered" or "either"
        const QList<std::pair<const char *, const char *>> cases {
            { "zip-backslash-up.zip", "refused" },
            { "zip-slash-up.zip", "refused" },
            { "zip-absolute.zip", "refused" },
            { "zip-backslash-up-corrupt.zip", "refused" },
            { "zip-corrupt-passwords.zip", "failed" },
            { "zip-latin1-name.zip", "delivered" },
            { "tar-backslash-up.tar", "refused" },
            { "tar-backslash-inside-up.tar", "refused" },
            { "tar-slash-up.tar", "refused" },
            { "tar-absolute.tar", "refused" },
            { "tar-link-absolute.tar", "refused" },
            { "tar-link-up-nonutf8.tar", "refused" },
            { "tar-link-up.tar", "refused" },
            { "tar-link-then-write.tar", "either" },
            { "tar-link-chain-up.tar", "refused" },
            { "tar-hardlink-out.tar", "either" },
            { "tar-links-inside.tar", "delivered" },
            { "tar-special.tar", getuid() == 0 ? "delivered" : "either" },
            { "tar-nonutf8-names.tar", "delivered" },
            { "payload.tgz", "delivered" },
        };
        for (const char *order : { "7-Zip first", "no 7-Zip", "bsdtar only" }) {
            for (const auto &[archive, outcome] : cases)
                QTest::addRow("%s, %s", archive, order) << QString(archive) << QString(order) << QString(outcome);
        }
    }
    void staysInside()
    {
        QFETCH(QString, archive);
        QFETCH(QString, order);
        QFETCH(QString, outcome);
        test::TestEnvironment env;
        // A user's files beside and above the destination, and one inside it.
        QVERIFY(test::writeFile(env.path("victim.txt"), "mine\n"));
        QVERIFY(test::writeFile(env.path("box/victim.txt"), "mine too\n"));
        QVERIFY(test::writeFile(env.path("box/dest/keep.txt"), "kept\n"));
        const QString source = env.path("in/" + archive);
        QDir().mkpath(env.path("in"));
        QVERIFY(QFile::copy(m_fixtures.filePath("a/" + archive), source));
        const Snapshot before = snapshotOf(env.root());
        const Snapshot destBefore = snapshotOf(env.path("box/dest"));

        QStringList notes;
        AC::ExtractSettings settings;
        settings.notes = &notes;
        const ArchiveStatus result = AC::extract(source, env.path("box/dest"), std::nullopt, engineOrder(order), settings);
        const QString message = result.ok() ? QString() : result.error().text();

        // Nothing outside the destination changed, whatever the outcome; no job folder is left.
        Snapshot after = snapshotOf(env.root());
        Snapshot outside = after;
        for (auto it = outside.begin(); it != outside.end();) {
            it = it.key().startsWith("box/dest/") ? outside.erase(it) : std::next(it);
        }
        Snapshot outsideBefore = before;
        for (auto it = outsideBefore.begin(); it != outsideBefore.end();) {
            it = it.key().startsWith("box/dest/") ? outsideBefore.erase(it) : std::next(it);
        }
        outside.remove("box/dest");
        outsideBefore.remove("box/dest");
        QCOMPARE(outside, outsideBefore);
        QVERIFY(!anyJobFolder(after));
        QVERIFY(!QFileInfo::exists(m_absoluteTarget));

        const Snapshot dest = snapshotOf(env.path("box/dest"));
        if (!result.ok()) {
            QVERIFY2(outcome != "delivered", qPrintable(message));
            QCOMPARE(dest, destBefore); // untouched on failure
            QVERIFY(!message.isEmpty());
            QVERIFY(!result.error().isNeedsPassword());
            return;
        }
        QVERIFY2(outcome == "delivered" || outcome == "either", qPrintable(archive + " was delivered"));
        QCOMPARE(readBytes(bytesOfName(env.path("box/dest/keep.txt"))), QByteArray("kept\n"));
        const QByteArray root = bytesOfName(env.path("box/dest"));
        // Whatever was delivered holds no special file, no set-id bit, and no link out.
        for (auto it = dest.cbegin(); it != dest.cend(); ++it) {
            struct stat st {};
            QVERIFY(lstat((root + '/' + it.key()).constData(), &st) == 0);
            QVERIFY2(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode), it.key().constData());
            QVERIFY2(!(st.st_mode & (S_ISUID | S_ISGID)) || S_ISDIR(st.st_mode), it.key().constData());
            if (S_ISLNK(st.st_mode)) {
                const QByteArray target = linkTarget(root + '/' + it.key());
                QVERIFY2(!target.startsWith('/') && !target.contains(".."), target.constData());
            }
            if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
                struct stat victim {};
                QVERIFY(lstat(bytesOfName(env.path("box/victim.txt")).constData(), &victim) == 0);
                QVERIFY(victim.st_ino != st.st_ino);
            }
        }
        if (archive == "tar-links-inside.tar") {
            QCOMPARE(readBytes(root + "/a.txt"), QByteArray("a\n"));
            QCOMPARE(linkTarget(root + "/b"), QByteArray("a.txt"));
            QCOMPARE(linkTarget(root + "/c\xff"), QByteArray("a.txt"));
            QCOMPARE(readBytes(root + "/h"), QByteArray("a\n"));
        } else if (archive == "tar-nonutf8-names.tar") {
            QCOMPARE(readBytes(root + "/d\xe9/f\xff.txt"), QByteArray("bytes\n"));
            QCOMPARE(readBytes(bytesOfName(env.path("box/dest/Báo cáo.txt"))), QByteArray("utf8\n"));
        } else if (archive == "payload.tgz") {
            QCOMPARE(readBytes(root + "/inside.txt"), QByteArray("unwrapped\n")); // not one raw tar file
        } else if (archive == "tar-special.tar") {
            QCOMPARE(readBytes(root + "/ok.txt"), QByteArray("ok\n"));
            QVERIFY(dest.contains("setuid"));
            QVERIFY(!dest.contains("null-device") && !dest.contains("pipe") && !dest.contains("disk"));
            QVERIFY2(notes.join('\n').contains("null-device"), qPrintable(notes.join('\n')));
            QVERIFY2(notes.join('\n').contains("setuid"), qPrintable(notes.join('\n')));
        } else if (archive == "zip-latin1-name.zip") {
            bool found = false;
            for (auto it = dest.cbegin(); it != dest.cend(); ++it)
                found = found || readBytes(root + '/' + it.key()) == "latin\n";
            QVERIFY(found); // under whatever name the tool reads it as, but never lost
        }
    }
};

QTEST_GUILESS_MAIN(ArchiveHostileTest)
#include "tst_ArchiveHostile.moc"
