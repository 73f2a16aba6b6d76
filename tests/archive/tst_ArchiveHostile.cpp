#include "ArchiveCompressor.h"
#include "ArchiveMemory.h"
#include "ArchivePasswordPrompt.h"
#include "CancelToken.h"
#include "Engines.h"
#include "ProcessRunner.h"
#include "RawNames.h"
#include "TestEnvironment.h"
#include "ToolFailureText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTest>
#include <dirent.h>
#include <numeric>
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
        struct stat st { };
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

// A failure shown to the user is a sentence of ours: no tool's "name:" prefix, none of our
// private job folders, no line break (real or written out).
QString toolTraceIn(const QString &message)
{
    for (const char *prefix : {"bsdtar:", "7-Zip:", "7z:", "7zz:", "unar:", "lsar:", "unrar:", "ERROR:", "xz:", "zstd:",
                               ".Quillbrook-", "joined-", "\\n", "\n"}) {
        if (message.contains(QLatin1String(prefix), Qt::CaseInsensitive))
            return QString::fromLatin1(prefix);
    }
    return {};
}

// One gzip member holding a file's bytes.
QByteArray gzipped(const QString &path)
{
    const ArchiveResult<QByteArray> packed = AC::runToolBytes("/usr/bin/gzip", {"-c", "-n", path}, {}, 1 << 20);
    return packed ? *packed : QByteArray();
}

// A gzip-compressed tar of one file of `size` zeros. Gzip members follow one another, each
// holding a mebibyte of zeros: a few kilobytes for gigabytes unpacked, and no time to make.
bool writeZeroBomb(const test::TestEnvironment &env, const QString &name, qint64 size)
{
    QByteArray header(512, '\0');
    const auto put = [&header](int at, const QByteArray &text) { header.replace(at, text.size(), text); };
    put(0, "zeros.bin");
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, QByteArray::number(size, 8).rightJustified(11, '0'));
    put(136, "00000000000");
    put(148, "        ");
    put(156, "0");
    put(257, QByteArray("ustar\0" "00", 8));
    const int sum = std::accumulate(header.cbegin(), header.cend(), 0, [](int total, char c) { return total + uchar(c); });
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    if (!test::writeFile(env.path("header"), header) || !test::writeFile(env.path("zeros"), QByteArray(1 << 20, '\0')))
        return false;
    const QByteArray head = gzipped(env.path("header"));
    const QByteArray zeros = gzipped(env.path("zeros"));
    if (head.isEmpty() || zeros.isEmpty())
        return false;
    QByteArray bomb = head; // the zeros run on past the file into the archive's end blocks
    for (qint64 written = 0; written <= size; written += 1 << 20)
        bomb += zeros;
    return test::writeFile(env.path(name), bomb);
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

    // One of the fixtures extracted into the environment's "dest" with the tools in `order`.
    ArchiveStatus extractFixture(const QString &archive, const QString &order, test::TestEnvironment &env,
                                 QList<LiveText> &notes)
    {
        QDir().mkpath(env.path("dest"));
        AC::ExtractSettings settings;
        settings.notes = &notes;
        return AC::extract(m_fixtures.filePath("a/" + archive), env.path("dest"), std::nullopt, engineOrder(order),
                           settings);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!installed().sevenZip.isEmpty(), "7-Zip is needed (scripts/install-deps)");
        QVERIFY(m_fixtures.isValid());
        // The absolute name the archives aim at; it lies where no test writes otherwise.
        m_absoluteTarget = m_fixtures.filePath("absolute-target.txt");
        ProcessRequest make;
        make.program = QStringLiteral("/usr/bin/python3");
        make.arguments = {QStringLiteral(QB_HOSTILE_FIXTURES), m_fixtures.filePath("a"), m_absoluteTarget};
        QDir().mkpath(m_fixtures.filePath("a"));
        const ProcessResult made = runProcess(make);
        QVERIFY2(made.succeeded(), made.output.constData());
    }

    void staysInside_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("outcome"); // "refused", "delivered" or "either"
        const QList<std::pair<const char *, const char *>> cases{
            {"zip-backslash-up.zip", "refused"},
            {"zip-slash-up.zip", "refused"},
            {"zip-absolute.zip", "refused"},
            {"zip-backslash-up-corrupt.zip", "refused"},
            {"zip-up-in-local-name.zip", "refused"},
            {"zip-up-in-central-name.zip", "refused"},
            {"zip-up-in-unicode-name.zip", "refused"},
            {"zip-corrupt-passwords.zip", "failed"},
            {"zip-latin1-name.zip", "delivered"},
            {"zip-nonutf8-name.zip", "delivered"},
            {"zip-special.zip", "delivered"},
            {"zip-link-absolute.zip", "refused"},
            {"zip-link-up.zip", "refused"},
            {"zip-link-inside.zip", "delivered"},
            {"tar-backslash-up.tar", "refused"},
            {"tar-backslash-inside-up.tar", "refused"},
            {"tar-slash-up.tar", "refused"},
            {"tar-absolute.tar", "refused"},
            {"tar-link-absolute.tar", "refused"},
            {"tar-link-up-nonutf8.tar", "refused"},
            {"tar-link-up.tar", "refused"},
            {"tar-link-then-write.tar", "either"},
            {"tar-link-chain-up.tar", "refused"},
            {"tar-hardlink-out.tar", "either"},
            {"tar-links-inside.tar", "delivered"},
            {"tar-backslash-up.tgz", "refused"},
            {"tar-slash-up.tgz", "refused"},
            {"tar-absolute.tgz", "refused"},
            {"tar-link-then-write.tgz", "either"},
            {"tar-hardlink-out.tgz", "either"},
            {"tar-size-past-data.tgz", "either"},
            {"tar-size-2-62.tgz", "either"},
            {"tar-special.tar", getuid() == 0 ? "delivered" : "either"},
            {"tar-nonutf8-names.tar", "delivered"},
            {"payload.tgz", "delivered"},
            {"payload.gz", "delivered"},
        };
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"}) {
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

        QList<LiveText> notes;
        AC::ExtractSettings settings;
        settings.notes = &notes;
        const ArchiveStatus result
            = AC::extract(source, env.path("box/dest"), std::nullopt, engineOrder(order), settings);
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
        // Device entries stop bsdtar as an ordinary user; another tool unpacks the rest.
        if (archive == "tar-special.tar" && order != "bsdtar only")
            QVERIFY2(result.ok(), qPrintable(message));
        if (!result.ok()) {
            QVERIFY2(outcome != "delivered", qPrintable(message));
            QCOMPARE(dest, destBefore); // untouched on failure
            QVERIFY(!message.isEmpty());
            QVERIFY2(toolTraceIn(message).isEmpty(), qPrintable(message));
            QVERIFY(!result.error().isNeedsPassword());
            return;
        }
        QVERIFY2(outcome == "delivered" || outcome == "either", qPrintable(archive + " was delivered"));
        QCOMPARE(readBytes(bytesOfName(env.path("box/dest/keep.txt"))), QByteArray("kept\n"));
        const QByteArray root = bytesOfName(env.path("box/dest"));
        // Whatever was delivered holds no special file, no set-id bit, and no link out.
        for (auto it = dest.cbegin(); it != dest.cend(); ++it) {
            struct stat st { };
            QVERIFY(lstat((root + '/' + it.key()).constData(), &st) == 0);
            QVERIFY2(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode), it.key().constData());
            QVERIFY2(!(st.st_mode & (S_ISUID | S_ISGID)) || S_ISDIR(st.st_mode), it.key().constData());
            if (S_ISLNK(st.st_mode)) {
                const QByteArray target = linkTarget(root + '/' + it.key());
                QVERIFY2(!target.startsWith('/') && !target.contains(".."), target.constData());
            }
            // What a compressed tar holds arrives, never the tar itself in its place.
            if (S_ISREG(st.st_mode) && archive.endsWith(".tgz"))
                QVERIFY2(readBytes(root + '/' + it.key()).mid(257, 5) != "ustar", it.key().constData());
            if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
                struct stat victim { };
                QVERIFY(lstat(bytesOfName(env.path("box/victim.txt")).constData(), &victim) == 0);
                QVERIFY(victim.st_ino != st.st_ino);
            }
        }
        if (archive == "zip-link-inside.zip") {
            QCOMPARE(linkTarget(root + "/b"), QByteArray("a.txt"));
        } else if (archive == "tar-links-inside.tar") {
            QCOMPARE(readBytes(root + "/a.txt"), QByteArray("a\n"));
            QCOMPARE(linkTarget(root + "/b"), QByteArray("a.txt"));
            QCOMPARE(linkTarget(root + "/c\xff"), QByteArray("a.txt"));
            QCOMPARE(readBytes(root + "/h"), QByteArray("a\n"));
        } else if (archive == "tar-nonutf8-names.tar") {
            QCOMPARE(readBytes(root + "/d\xe9/f\xff.txt"), QByteArray("bytes\n"));
            QCOMPARE(readBytes(bytesOfName(env.path("box/dest/Báo cáo.txt"))), QByteArray("utf8\n"));
        } else if (archive.startsWith("payload.")) {
            QCOMPARE(readBytes(root + "/inside.txt"), QByteArray("unwrapped\n")); // not one raw tar file
        } else if (archive == "tar-special.tar") {
            QCOMPARE(readBytes(root + "/ok.txt"), QByteArray("ok\n"));
            QVERIFY(dest.contains("setuid"));
            QVERIFY(!dest.contains("null-device") && !dest.contains("pipe") && !dest.contains("disk"));
            for (const char *special : {"null-device", "disk", "pipe"})
                QVERIFY2(textsOf(notes).join('\n').contains(special), qPrintable(textsOf(notes).join('\n')));
            // Only root's tools restore set-id bits, so only then is one cleared.
            if (getuid() == 0)
                QVERIFY2(textsOf(notes).join('\n').contains("setuid"), qPrintable(textsOf(notes).join('\n')));
        } else if (archive == "zip-special.zip") {
            // A device entry never arrives as an empty file in its place, and the result says so;
            // an empty file that is one stays.
            QCOMPARE(readBytes(root + "/ok.txt"), QByteArray("ok\n"));
            QVERIFY(dest.contains("empty.txt"));
            QVERIFY(!dest.contains("null-device"));
            QVERIFY2(textsOf(notes).join('\n').contains("null-device"), qPrintable(textsOf(notes).join('\n')));
        } else if (archive == "zip-nonutf8-name.zip") {
            // The name's bytes are kept: no tool's own renaming ("bad%ff%fe%c3(.txt").
            QCOMPARE(readBytes(root + "/bad\xff\xfe\xc3(.txt"), QByteArray("raw bytes\n"));
            QCOMPARE(readBytes(root + "/ok.txt"), QByteArray("ok\n"));
        } else if (archive == "zip-latin1-name.zip") {
            bool found = false;
            for (auto it = dest.cbegin(); it != dest.cend(); ++it)
                found = found || readBytes(root + '/' + it.key()) == "latin\n";
            QVERIFY(found); // under whatever name the tool reads it as, but never lost
        }
    }

    // Tools get a fixed memory ceiling, more only as far as the archive's own headers ask, and
    // an archive that asks for more than the machine allows is refused before any tool runs.
    void memoryAskedForByTheArchive_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("refusal"); // how the message begins when it is not delivered
        const bool roomFor1536m = AC::toolMemoryRefusal() >= (quint64(1792) << 20);
        const bool roomFor3g = AC::toolMemoryRefusal() >= (quint64(3328) << 20);
        const QString tooMuch = "File nén này cần ";
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"}) {
            QTest::addRow("4 GiB dictionary, %s", order) << "xz-claims-4g.tar.xz" << order << false << tooMuch;
            QTest::addRow("1.5 GiB dictionary, %s", order)
                << "xz-claims-1536m.tar.xz" << order << roomFor1536m << tooMuch;
            QTest::addRow("small gzip, %s", order) << "payload.tgz" << order << true << QString();
        }
        // Only 7-Zip reads what a 7z asks for; without it the archive is said to need it.
        QTest::addRow("3 GiB 7z dictionary, 7-Zip first") << "7z-claims-3g.7z"
                                                          << "7-Zip first" << roomFor3g << tooMuch;
        for (const char *order : {"no 7-Zip", "bsdtar only"}) {
            QTest::addRow("3 GiB 7z dictionary, %s", order)
                << "7z-claims-3g.7z" << order << false << "File .7z này cần 7-Zip để giải nén";
        }
    }
    void memoryAskedForByTheArchive()
    {
        QFETCH(QString, archive);
        QFETCH(QString, order);
        QFETCH(bool, delivered);
        QFETCH(QString, refusal);
        test::TestEnvironment env;
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result
            = AC::extract(m_fixtures.filePath("a/" + archive), env.path("dest"), std::nullopt, engineOrder(order));
        if (delivered) {
            QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
            return;
        }
        QVERIFY(!result.ok());
        QVERIFY2(result.error().text().startsWith(refusal), qPrintable(result.error().text()));
        QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
    }

    // A tool that fills more memory than its bound is ended and the failure said in our words:
    // 7-Zip, which is not bounded by its address space, fills a 32 MiB window unpacking 64 MiB.
    void toolFillingPastItsBoundIsStopped()
    {
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/zeros.bin"), QByteArray(64 << 20, '\0')));
        ProcessRequest make;
        make.program = installed().sevenZip;
        make.arguments
            = {"a", "-t7z", "-m0=LZMA:d=32m", "-bso0", "-bsp0", env.path("zeros.7z"), env.path("src/zeros.bin")};
        QVERIFY(runProcess(make).succeeded());
        QDir().mkpath(env.path("dest"));
        AC::ExtractSettings settings;
        settings.memoryLimit = quint64(16) << 20;
        const ArchiveStatus result
            = AC::extract(env.path("zeros.7z"), env.path("dest"), std::nullopt, engineOrder("7-Zip first"), settings);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(), AC::notEnoughMemory(quint64(16) << 20).text());
        QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
        QVERIFY(!anyJobFolder(snapshotOf(env.root())));
    }

    // As an ordinary user bsdtar cannot make device nodes, and the tools tried after it write
    // empty files in their place: those are dropped and named too. Run as root, the special
    // cases above run again in this program under an unprivileged user.
    void specialEntriesAsAnOrdinaryUser()
    {
        if (getuid() != 0)
            QSKIP("already an ordinary user: staysInside covers it");
        if (!QFileInfo::exists("/usr/bin/setpriv"))
            QSKIP("setpriv is needed to become an ordinary user");
        QTemporaryDir home(QDir::tempPath() + "/quillbrook-nobody-XXXXXX");
        QVERIFY(home.isValid());
        QVERIFY(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
        ProcessRequest request;
        request.program = "/usr/bin/setpriv";
        request.arguments = {"--reuid=65534",
                             "--regid=65534",
                             "--clear-groups",
                             QCoreApplication::applicationFilePath(),
                             "staysInside:tar-special.tar, 7-Zip first",
                             "staysInside:tar-special.tar, no 7-Zip",
                             "staysInside:zip-special.zip, 7-Zip first",
                             "staysInside:zip-special.zip, no 7-Zip"};
        request.environment = {{"HOME", home.path()}, {"TMPDIR", home.path()}, {"QB_TEST_OUTPUT", home.path()}};
        request.timeout = std::chrono::minutes(5);
        const ProcessResult run = runProcess(request);
        QVERIFY2(run.succeeded(), run.output.right(3000).constData());
        for (const char *row : {"tar-special.tar, 7-Zip first", "tar-special.tar, no 7-Zip",
                                "zip-special.zip, 7-Zip first", "zip-special.zip, no 7-Zip"}) {
            QVERIFY2(run.output.contains(QByteArray("PASS   : ArchiveHostileTest::staysInside(") + row + ")"),
                     run.output.right(3000).constData());
        }
    }

    // A zip comment may end in bytes that read as an end record. One that names nothing real
    // is passed over for the record whose directory is there (7-Zip reads that one; the other
    // tools follow the stray record and find nothing, which is no success); one naming a
    // directory of other names planted in the comment disagrees with the real one, and the
    // archive is damaged.
    void endRecordsInTheComment_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("order");
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"}) {
            QTest::addRow("stray record, %s", order) << "zip-stray-end-record.zip" << order;
            QTest::addRow("records disagree, %s", order) << "zip-end-records-disagree.zip" << order;
        }
    }
    void endRecordsInTheComment()
    {
        QFETCH(QString, archive);
        QFETCH(QString, order);
        test::TestEnvironment env;
        QList<LiveText> notes;
        const ArchiveStatus result = extractFixture(archive, order, env, notes);
        if (archive == "zip-end-records-disagree.zip") {
            QVERIFY(!result.ok());
            QCOMPARE(result.error().text(), AC::damagedArchive().text());
            QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
            return;
        }
        if (order != "7-Zip first") {
            QVERIFY(!result.ok());
            QVERIFY(toolTraceIn(result.error().text()).isEmpty());
            QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
            return;
        }
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
        QCOMPARE(readBytes(bytesOfName(env.path("dest/a.txt"))), QByteArray("real a\n"));
        QCOMPARE(readBytes(bytesOfName(env.path("dest/b.txt"))), QByteArray("real b\n"));
        QVERIFY2(notes.isEmpty(), qPrintable(textsOf(notes).join('\n')));
    }

    // Fifty names over one body: tools read what they find at each entry's offset and deliver
    // one file. What the central directory promised and did not arrive is named in the result.
    void promisedEntriesThatDoNotArrive_data()
    {
        QTest::addColumn<QString>("order");
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"})
            QTest::newRow(order) << order;
    }
    void promisedEntriesThatDoNotArrive()
    {
        QFETCH(QString, order);
        test::TestEnvironment env;
        QList<LiveText> notes;
        const ArchiveStatus result = extractFixture("zip-overlapping.zip", order, env, notes);
        if (!result.ok()) {
            QCOMPARE(snapshotOf(env.path("dest")), Snapshot()); // refused whole: nothing to name
            return;
        }
        const int delivered = int(QDir(env.path("dest")).entryList(QDir::Files).size());
        QVERIFY(delivered < 50);
        const QString said = textsOf(notes).join('\n');
        // The first few missing are named and the rest counted, so every one is accounted for.
        QVERIFY2(said.contains("f49.bin") || said.contains(QString::number(50 - delivered - 5) + " mục khác"),
                 qPrintable(said));
        QVERIFY2(said.contains("f01.bin"), qPrintable(said));
    }

    // A name spelled again in a Unicode path field arrives under the spelling where a tool reads
    // it: that entry was received, and nothing says otherwise.
    void entryUnderItsUnicodeSpellingArrives_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("order");
        for (const char *where : {"header", "directory", "both"}) {
            for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"})
                QTest::addRow("%s, %s", where, order) << QString("zip-spelled-in-%1.zip").arg(where) << order;
        }
    }
    void entryUnderItsUnicodeSpellingArrives()
    {
        QFETCH(QString, archive);
        QFETCH(QString, order);
        test::TestEnvironment env;
        QList<LiveText> notes;
        const ArchiveStatus result = extractFixture(archive, order, env, notes);
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
        const QStringList delivered = QDir(env.path("dest")).entryList(QDir::Files);
        QCOMPARE(delivered.size(), 2);
        QVERIFY(delivered.contains("ok.txt"));
        const QString report = delivered.contains("Báo cáo.txt") ? "Báo cáo.txt" : "B?o c?o.txt";
        QCOMPARE(readBytes(bytesOfName(env.path("dest/" + report))), QByteArray("report\n"));
        QVERIFY2(notes.isEmpty(), qPrintable(textsOf(notes).join('\n')));
    }

    // An entry stated at 1 KiB whose body unpacks to 1 GiB: unar writes it all; it is stopped
    // once the job holds far more than the archive states, and nothing arrives.
    void toolsWritingPastTheStatedSizesAreStopped_data()
    {
        QTest::addColumn<QString>("order");
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"})
            QTest::newRow(order) << order;
    }
    void toolsWritingPastTheStatedSizesAreStopped()
    {
        QFETCH(QString, order);
        test::TestEnvironment env;
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(m_fixtures.filePath("a/zip-understated.zip"), env.path("dest"),
                                                 std::nullopt, engineOrder(order));
        QVERIFY(!result.ok());
        if (!engineOrder(order).unar.isEmpty()) {
            QCOMPARE(result.error().text(),
                     QStringLiteral("Đã dừng giải nén: công cụ ghi ra nhiều hơn hẳn dung lượng file nén khai báo"));
        }
        QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
        QVERIFY(!anyJobFolder(snapshotOf(env.root())));
    }

    // Runs that are stopped from outside: time, the disk reserve, the cancel token. Each leaves
    // the destination untouched and no job folder behind, and no other tool is tried.
    void boundedRuns_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("message");
        QTest::newRow("time") << "time"
                              << "Giải nén quá lâu nên đã bị dừng";
        QTest::newRow("disk") << "disk"
                              << "Đã dừng giải nén: ổ đĩa sắp đầy, không còn đủ chỗ trống dự phòng";
        QTest::newRow("cancel") << "cancel"
                                << "Đã huỷ giải nén";
    }
    void boundedRuns()
    {
        QFETCH(QString, bound);
        QFETCH(QString, message);
        test::TestEnvironment env;
        // 64 MiB of zeros in a few kilobytes: a small bomb.
        QVERIFY(test::writeFile(env.path("src/zeros.bin"), QByteArray(64 << 20, '\0')));
        QVERIFY(
            AC::runTool("/usr/bin/bsdtar", {"-C", env.path("src"), "-czf", env.path("bomb.tar.gz"), "zeros.bin"}).ok());
        QVERIFY(test::writeFile(env.path("dest/keep.txt"), "kept\n"));
        const Snapshot before = snapshotOf(env.path("dest"));
        CancelToken token;
        AC::ExtractSettings settings;
        if (bound == "time") {
            settings.minimumTime = std::chrono::milliseconds(0);
            settings.bytesPerSecond = qint64(1) << 40;
        } else if (bound == "disk") {
            // A reserve that is already reached: whatever the other processes on this disk do,
            // it stays out of reach.
            settings.diskReserve = qint64(1) << 60;
        } else {
            token.cancel();
            settings.cancel = &token;
        }
        const ArchiveStatus result
            = AC::extract(env.path("bomb.tar.gz"), env.path("dest"), std::nullopt, installed(), settings);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(), message);
        QCOMPARE(snapshotOf(env.path("dest")), before);
        QVERIFY(!anyJobFolder(snapshotOf(env.root())));
    }

    void diskGuardStopsARunningTool()
    {
        // The reserve sits a little below the free space, so the tool crosses it soon after it
        // starts (or before, when this disk is busy: the outcome is the same). The bomb holds
        // far more than the other processes on this disk free meanwhile, so they cannot keep
        // the free space above the reserve until it has all been written.
        test::TestEnvironment env;
        QVERIFY(writeZeroBomb(env, "bomb.tar.gz", qint64(4) << 30));
        QDir().mkpath(env.path("dest"));
        AC::ExtractSettings settings;
        settings.diskReserve = QStorageInfo(env.root()).bytesAvailable() - (32 << 20);
        const ArchiveStatus result
            = AC::extract(env.path("bomb.tar.gz"), env.path("dest"), std::nullopt, installed(), settings);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(),
                 QStringLiteral("Đã dừng giải nén: ổ đĩa sắp đầy, không còn đủ chỗ trống dự phòng"));
        QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
        QVERIFY(!anyJobFolder(snapshotOf(env.root())));
    }

    void toolThatWritesNothingIsAFailedAttempt()
    {
        // A 7-Zip that reports success without writing anything: the next tool unpacks.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("tools/usr/bin/7zz"), "#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(env.path("tools/usr/bin/7zz"), QFile::ReadOwner | QFile::ExeOwner);
        const EngineSet engines = Engines::find(EngineLocations::standard("/home/u").rootedAt(env.path("tools")));
        QCOMPARE(engines.sevenZip, env.path("tools/usr/bin/7zz"));
        QVERIFY(test::writeFile(env.path("src/a.txt"), "a\n"));
        QVERIFY(
            AC::runTool("/usr/bin/bsdtar", {"--format=zip", "-C", env.path("src"), "-cf", env.path("a.zip"), "a.txt"})
                .ok());
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("a.zip"), env.path("dest"), std::nullopt, engines);
        QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
        QCOMPARE(readBytes(bytesOfName(env.path("dest/a.txt"))), QByteArray("a\n"));

        // With no other tool, the failure says that nothing came out.
        QFile::remove(env.path("a.zip"));
        QVERIFY(test::writeFile(env.path("a.zip"), "not an archive"));
        const ArchiveStatus nothing = AC::extract(env.path("a.zip"), env.path("dest"), std::nullopt, engines);
        QVERIFY(!nothing.ok());
        QCOMPARE(nothing.error().text(), QStringLiteral("7-Zip không giải nén được mục nào"));
    }

    void missingVolumeIsNamed()
    {
        // The first volume alone, and a 7-Zip that reports success without writing anything.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("tools/usr/bin/7zz"), "#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(env.path("tools/usr/bin/7zz"), QFile::ReadOwner | QFile::ExeOwner);
        const EngineSet engines = Engines::find(EngineLocations::standard("/home/u").rootedAt(env.path("tools")));
        for (const char *first : {"set.part1.rar", "set.7z.001"}) {
            QVERIFY(test::writeFile(env.path(first), "Rar!\x1a\x07\x01\x00 first volume only"));
            QDir().mkpath(env.path("dest"));
            const ArchiveStatus result = AC::extract(env.path(first), env.path("dest"), std::nullopt, engines);
            QVERIFY(!result.ok());
            const QString next = QString(first).endsWith(".rar") ? "set.part2.rar" : "set.7z.002";
            QCOMPARE(result.error().text(), "Thiếu phần tiếp theo của file nén: " + next);
        }
    }

    // Real split sets whose second part is missing: whichever tools try, the message names the
    // missing part, never a tool's raw output.
    void missingNextVolume_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("order");
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"}) {
            for (const char *kind : {"7z", "zip"})
                QTest::addRow("%s, %s", kind, order) << kind << order;
        }
    }
    void missingNextVolume()
    {
        QFETCH(QString, kind);
        QFETCH(QString, order);
        test::TestEnvironment env;
        QByteArray data(300000, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 7919) ^ (i >> 5) ^ (i >> 11));
        QVERIFY(test::writeFile(env.path("src/big.bin"), data));
        QVERIFY(AC::runTool(installed().sevenZip,
                            {"a", "-t" + kind, "-mx=0", "-v100k", env.path("set." + kind), env.path("src/big.bin")})
                    .ok());
        QVERIFY(QFileInfo::exists(env.path("set." + kind + ".003")));
        QVERIFY(QFile::remove(env.path("set." + kind + ".002")));
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result
            = AC::extract(env.path("set." + kind + ".001"), env.path("dest"), std::nullopt, engineOrder(order));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(), "Thiếu phần tiếp theo của file nén: set." + kind + ".002");
        QCOMPARE(snapshotOf(env.path("dest")), Snapshot());
    }

    // A file no tool can read: a plain sentence, never a tool's "(null)" or its JSON.
    void unreadableArchiveSaysSoPlainly_data()
    {
        QTest::addColumn<QString>("order");
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"})
            QTest::newRow(order) << order;
    }
    void unreadableArchiveSaysSoPlainly()
    {
        QFETCH(QString, order);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("x.7z"), QByteArray("7z\xbc\xaf\x27\x1c", 6) + QByteArray(200, 'z')));
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("x.7z"), env.path("dest"), std::nullopt, engineOrder(order));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(), QStringLiteral("Không giải nén được file: x.7z"));
    }

    void mostTellingFailureWins()
    {
        // 7-Zip says why; bsdtar, tried last, only that it cannot read the file. What 7-Zip
        // said is told in our words.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(
            env.path("tools/usr/bin/7zz"),
            "#!/bin/sh\n[ \"$1\" = l ] && exit 0\necho 'ERROR: Dangerous link path was ignored : a/b'\nexit 2\n"));
        QFile::setPermissions(env.path("tools/usr/bin/7zz"), QFile::ReadOwner | QFile::ExeOwner);
        const EngineSet engines = Engines::find(EngineLocations::standard("/home/u").rootedAt(env.path("tools")));
        QVERIFY(test::writeFile(env.path("x.7z"), "7z\xbc\xaf\x27\x1c broken"));
        QDir().mkpath(env.path("dest"));
        const ArchiveStatus result = AC::extract(env.path("x.7z"), env.path("dest"), std::nullopt, engines);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().text(),
                 QStringLiteral("File nén có liên kết trỏ ra ngoài thư mục giải nén, nên không được giải nén"));
    }

    // A tool that cannot decrypt an archive's scheme (unar and AES zips) says "wrong password"
    // even for the right one: that is not the last word while another tool may read it.
    void encryptedZips_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("password"); // "<none>" for none
        for (const char *order : {"7-Zip first", "no 7-Zip", "bsdtar only"}) {
            for (const char *method : {"AES256", "ZipCrypto"}) {
                for (const char *password : {"good", "bad", "<none>"})
                    QTest::addRow("%s, %s, %s", method, password, order) << order << method << password;
            }
        }
    }
    void encryptedZips()
    {
        QFETCH(QString, order);
        QFETCH(QString, method);
        QFETCH(QString, password);
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/s.txt"), "secret\n"));
        QVERIFY(AC::runTool(installed().sevenZip,
                            {"a", "-tzip", "-mem=" + method, "-pgood", env.path("locked.zip"), env.path("src/s.txt")})
                    .ok());
        QVERIFY(test::writeFile(env.path("dest/mine.txt"), "mine\n"));
        const Snapshot before = snapshotOf(env.path("dest"));
        const std::optional<QString> given = password == "<none>" ? std::nullopt : std::optional(password);
        const ArchiveStatus result = AC::extract(env.path("locked.zip"), env.path("dest"), given, engineOrder(order));
        if (password == "good") {
            QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().text()));
            QCOMPARE(readBytes(bytesOfName(env.path("dest/s.txt"))), QByteArray("secret\n"));
            return;
        }
        QVERIFY(!result.ok());
        QVERIFY2(result.error().isNeedsPassword(), qPrintable(result.error().text()));
        QCOMPARE(result.error().wrong(), given.has_value());
        QCOMPARE(snapshotOf(env.path("dest")), before);
    }

    void passwordPromptKeepsTheDestination()
    {
        // The destination handed in already holds the user's files; asking for a password,
        // then giving up, must leave them.
        test::TestEnvironment env;
        QVERIFY(test::writeFile(env.path("src/s.txt"), "secret\n"));
        QVERIFY(AC::runTool(installed().sevenZip, {"a", "-pgood", env.path("locked.7z"), env.path("src/s.txt")}).ok());
        QVERIFY(test::writeFile(env.path("dest/mine.txt"), "mine\n"));
        const Snapshot before = snapshotOf(env.path("dest"));
        int asked = 0;
        setArchivePasswordAsker([&](const QString &, bool) -> std::optional<QString> {
            return ++asked < 2 ? std::optional<QString>("wrong") : std::nullopt;
        });
        const ArchiveStatus result = AC::extractAskingPassword(env.path("locked.7z"), env.path("dest"), installed());
        setArchivePasswordAsker({});
        QCOMPARE(asked, 2);
        QCOMPARE(result.error().text(), QStringLiteral("Đã huỷ giải nén"));
        QCOMPARE(snapshotOf(env.path("dest")), before);
    }
};

QTEST_GUILESS_MAIN(ArchiveHostileTest)
#include "tst_ArchiveHostile.moc"
