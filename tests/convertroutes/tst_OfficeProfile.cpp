/*
 * Tests the handling of LibreOffice profile folders: where they lie, how a locale is written into
 * their settings, and how a lock limits each profile to one user at a time. No test starts the
 * suite; the settings are compared byte for byte and the lock is tried from threads and from
 * another process. Each test that touches the disk creates its own environment, so no state passes
 * between them.
 */
#include "OfficeProfile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace qb;

namespace {

// The root element's opening tag on a single line. Spacing and attribute order matter, because the
// tests compare complete files.
const char *const namespaces = "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\""
                               " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
                               " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// Returns raw bytes, so broken UTF-8 and line ends are compared as they are. A missing file reads
// as empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds one settings line without its line end, which callers add. Nothing is escaped, so the
// arguments must be free of XML special characters.
QByteArray item(const char *name, const char *locale)
{
    return QByteArray("<item oor:path=\"/org.openoffice.Setup/L10N\"><prop oor:name=\"") + name
        + "\" oor:op=\"fuse\"><value>" + locale + "</value></prop></item>";
}

} // namespace

class OfficeProfileTest : public QObject
{
    Q_OBJECT
private slots:
    void foldersLiveInThePrivateTemporaryFolder()
    {
        test::TestEnvironment env;
        const auto plain = officeProfileFolder();
        const auto vietnamese = officeProfileFolder(QStringLiteral("vi-VN"));
        QVERIFY(plain && vietnamese);
        QVERIFY(plain->startsWith(env.root()));
        QVERIFY(plain->endsWith(QStringLiteral("/Quillbrook-LibreOffice-profile")));
        QCOMPARE(*vietnamese, *plain + QStringLiteral("-vi-VN"));
        // Looks at the parent folder, whose permissions decide whether other users can list the
        // profiles inside it.
        QCOMPARE(QFile::permissions(QFileInfo(*plain).absolutePath()) & QFileDevice::ReadOther,
                 QFileDevice::Permissions());
    }

    void urlIsAnEncodedFolderUrl()
    {
        // Each UTF-8 byte outside ASCII is percent-encoded, so "ồ" becomes %E1%BB%93 and a space
        // %20. The closing slash marks the URL as a folder.
        QCOMPARE(officeProfileUrl(QStringLiteral("/tmp/a b/Hồ sơ")),
                 QStringLiteral("file:///tmp/a%20b/H%E1%BB%93%20s%C6%A1/"));
    }

    // The five lines are the XML declaration, the root tag, two locale items and the closing tag,
    // with no line end after the last. The profile folder does not exist beforehand, so the writer
    // has to create it.
    void newProfileHasExactlyFiveLines()
    {
        test::TestEnvironment env;
        const QString folder = env.path(QStringLiteral("profile"));
        writeOfficeLocaleProfile(folder, QStringLiteral("vi-VN"));
        const QByteArray expected = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + namespaces + "\n"
            + item("ooSetupSystemLocale", "vi-VN") + "\n" + item("ooLocale", "vi-VN") + "\n</oor:items>";
        QCOMPARE(readAll(folder + QStringLiteral("/user/registrymodifications.xcu")), expected);
    }

    void existingFileIsPatchedOrKept_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + namespaces + "\n";
        const QByteArray other = "<item oor:path=\"/x\"><prop oor:name=\"y\"><value>1</value></prop></item>\n";
        const QByteArray items = item("ooSetupSystemLocale", "vi-VN") + "\n" + item("ooLocale", "vi-VN");
        const QByteArray fresh = head + items + "\n</oor:items>";
        // The items go in just before the closing tag; the suite's other settings and the final
        // line end are kept.
        QTest::newRow("suite's own file gains the items") << head + other + "</oor:items>\n"
                                                          << head + other + items + "\n</oor:items>\n";
        const QByteArray named = head + other + items + "\n</oor:items>";
        QTest::newRow("already names the locale") << named << named;
        // Without a closing tag there is no place to insert, so the file is replaced by a fresh
        // one.
        QTest::newRow("no closing tag") << QByteArray("<garbage>") << fresh;
        // This one does have a closing tag, but the bytes FF and FE never occur in valid UTF-8, so
        // it is replaced as well.
        QTest::newRow("not UTF-8") << QByteArray("</oor:items>\xff\xfe") << fresh;
    }

    void existingFileIsPatchedOrKept()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, expected);
        test::TestEnvironment env;
        const QString folder = env.path(QStringLiteral("profile"));
        const QString file = folder + QStringLiteral("/user/registrymodifications.xcu");
        QVERIFY(test::writeFile(file, existing));
        writeOfficeLocaleProfile(folder, QStringLiteral("vi-VN"));
        QCOMPARE(readAll(file), expected);
        // A second call finds the locale and leaves the file as it is.
        writeOfficeLocaleProfile(folder, QStringLiteral("vi-VN"));
        QCOMPARE(readAll(file), expected);
    }

    // Eight threads take the same lock 200 times each and record the largest number ever inside
    // together, which must be 1.
    void oneRunPerProfileAtATime()
    {
        test::TestEnvironment env;
        const QString profile = env.path(QStringLiteral("profile-a/"));
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&] {
                for (int round = 0; round < 200; ++round) {
                    const OfficeProfileLock lock(profile);
                    const int now = ++inside;
                    int seen = most.load();
                    // A failed exchange reloads seen, so the loop ends once this value is stored
                    // or another thread has recorded one at least as high.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                    // Yielding while the lock is held gives the other threads a chance to enter if
                    // it does not keep them out.
                    std::this_thread::yield();
                    // The count drops before the lock is released at the end of the round; the
                    // other way round, the next holder could be counted as a second one.
                    --inside;
                }
            });
        }
        // All threads are joined before the check, as a failed check returns and destroying a
        // running std::thread ends the program.
        for (auto &thread : threads)
            thread.join();
        QCOMPARE(most.load(), 1);
    }

    void lockKeepsOtherProcessesOut()
    {
        test::TestEnvironment env;
        const QString folder = env.path(QStringLiteral("shared-profile"));
        // Returns true only when flock exits with 0. A held lock and a missing flock program both
        // give false.
        const auto othersCanLock = [&folder] {
            // util-linux's flock(1) in another process, giving up at once when the lock is held.
            return QProcess::execute(
                       QStringLiteral("flock"),
                       {QStringLiteral("--nonblock"), officeProfileLockFile(folder), QStringLiteral("true")})
                == 0;
        };
        {
            // The inner block sets how long the lock lives; leaving it releases the lock for the
            // final check.
            const OfficeProfileLock lock(folder);
            QVERIFY(QFile::exists(officeProfileLockFile(folder)));
            QVERIFY(!othersCanLock());
        }
        // Success here also shows that flock can run at all, so the refusal above came from the
        // lock.
        QVERIFY(othersCanLock());
    }

    // One thread holds both locks at once, so a shared lock would hang the test and not fail it.
    // One name is the beginning of the other, which would expose matching by prefix.
    void differentProfilesDoNotWaitForEachOther()
    {
        test::TestEnvironment env;
        const OfficeProfileLock first(env.path(QStringLiteral("profile-a")));
        const OfficeProfileLock second(env.path(QStringLiteral("profile-a-vi-VN")));
        QVERIFY(true); // reaching this line means the second lock did not wait for the first
    }
};

QTEST_GUILESS_MAIN(OfficeProfileTest)
#include "tst_OfficeProfile.moc"
