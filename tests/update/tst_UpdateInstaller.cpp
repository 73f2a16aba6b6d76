/*
 * Runs whole update installs against a loopback HTTP server and a throwaway install folder, then
 * checks the final phase, the files on disk and the recorded restart. A test picks the body to
 * serve, signs bytes of its choice into an offer and calls install(), which waits for a quit or a
 * failed phase. Restart and quit only record their calls, so the test process outlives a
 * successful install. The phase list is cleared as each install begins, so fractions() speaks of
 * that run alone. Some settings are process-wide: the fixture's constructor sets them and its
 * destructor takes them back, so fixtures must not overlap.
 */
#include "BundleInfo.h"
#include "DefaultsStore.h"
#include "FileTree.h"
#include "HttpClient.h"
#include "InstallLocation.h"
#include "Loc.h"
#include "ManualTime.h"
#include "PrivateTemp.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestRelease.h"
#include "UpdateChecker.h"
#include "UpdateDownload.h"
#include "UpdateSettings.h"
#include "WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace qb;
using qb::test::TestHttpServer;
using Kind = UpdatePhase::Kind;

namespace {
// Used both for the server's reply and for the URL put in the store; the two have to agree or the
// install would ask for a path without a reply.
const QByteArray kDownloadPath = "/api/download";

// A missing or unreadable file gives the same empty result as an empty one. The callers compare
// with a script that has content, so a lost file still fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program 1.4.0 installed in a temporary prefix, a download endpoint on 127.0.0.1 and an
// installer with the test's own key, restart and quit.
struct InstallerFixture {
    // Declared first because the members below build their paths from it; being destroyed last, it
    // also outlasts everything that uses those paths.
    test::TestEnvironment env;
    DefaultsStore store{env.path("config/defaults.plist")};
    TestHttpServer server;
    HttpClient http;
    test::SigningKey key = test::SigningKey::generate();
    QString root = env.path("opt/quillbrook");
    // Read by the installer's callback at the moment of the call, so a test can reset it after
    // construction to play a program that has no install root.
    std::optional<QString> installRoot = root;
    QList<RestartPlan> restarts;
    // A count and not a flag, so that a second quit would show up as 2.
    int quits = 0;
    QList<UpdatePhase> phases;
    std::unique_ptr<UpdateChecker> checker;

    // Null and empty differ here: a null array, the default, selects the fixture's own key, while
    // QByteArray("") is empty but not null and reaches the installer as a build without a key.
    explicit InstallerFixture(QByteArray publicKey = {})
    {
        // The server below listens without TLS, so the client has to accept plain HTTP before the
        // first request.
        HttpClient::setPlainHttpAllowedForLoopback(true);
        test::useBuiltFetchHelper();
        // Makes 1.4.0 the running version; the row with the older 1.3.0 archive is measured
        // against it.
        test::writeFile(env.path("Info.json"), R"({"CFBundleShortVersionString":"1.4.0"})");
        BundleInfo::setInfoFile(env.path("Info.json"));
        server.listen();
        store.setString(UpdateSettings::downloadURLKey, server.url(QString::fromLatin1(kDownloadPath)).toString());
        test::writeFile(root + "/bin/Quillbrook", test::programScript("1.4.0"));
        // Setting permissions replaces the whole set, so read and write are named again beside the
        // execute bit that a program needs.
        QFile::setPermissions(root + "/bin/Quillbrook", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        (void)InstallLocation::writeMarker(root);
        UpdateInstallerSetup setup;
        setup.publicKey = publicKey.isNull() ? key.publicKey : publicKey;
        setup.installRoot = [this] { return installRoot; };
        // The plan is copied into the list for later checks, and true tells the installer that the
        // restart was arranged, so it can go on to quit.
        setup.restart = [this](const RestartPlan &plan) {
            restarts.append(plan);
            return true;
        };
        setup.quit = [this] { ++quits; };
        // The callbacks moved in here capture this, so the checker must not outlive the fixture or
        // see it move.
        checker = std::make_unique<UpdateChecker>(store, http, std::move(setup));
        // Connected after construction, so phases from the constructor are not recorded. The
        // lambda has no context object: the connection lasts until the checker is destroyed.
        QObject::connect(checker.get(), &UpdateChecker::phaseChanged,
                         [this](const UpdatePhase &phase) { phases.append(phase); });
    }
    ~InstallerFixture()
    {
        // The order matters: the checker goes first because its callbacks write into this fixture,
        // then running jobs finish while the process-wide settings still hold, and only then are
        // those settings reset. The members, and with them the temporary folder, go after this
        // body.
        checker.reset();
        waitForBackgroundWork();
        BundleInfo::setInfoFile({});
        HttpClient::setPlainHttpAllowedForLoopback(false);
    }
    // Replaces just the body of the given reply; a declared length, status or open connection
    // chosen by the test stays as it was set.
    void serve(const QByteArray &archive, TestHttpServer::Reply reply = {})
    {
        reply.body = archive;
        server.setReply(kDownloadPath, reply);
    }
    // Signs the bytes it is given, which need not be the bytes served. Tests that stop before the
    // signature matters pass a mere "q".
    ReleaseInfo offer(const QString &version, const QByteArray &signedBytes)
    {
        return ReleaseInfo{version, QStringLiteral("Ghi chú"), std::nullopt, key.sign(signedBytes)};
    }
    // Offers `release` and presses install; true once the install has ended (quit or failed).
    bool install(const ReleaseInfo &release)
    {
        // The offer is set before the list is cleared, so the recorded phases begin with what
        // installUpdate() itself causes.
        checker->setPhase(UpdatePhase::available(release));
        phases.clear();
        checker->installUpdate(release);
        // A quit counts as the end because a success never leaves the installing phase here. The
        // count is not reset, so this serves one install per fixture. After 60 seconds without an
        // end the result is false.
        const bool ended
            = QTest::qWaitFor([this] { return quits > 0 || checker->phase().kind() == Kind::failed; }, 60000);
        // The phase can change while worker jobs are still finishing; the callers look at folders
        // next, so those jobs are waited for.
        waitForBackgroundWork();
        return ended;
    }
    QString failure() const { return checker->phase().message(); }
    // Keeps the order of arrival and leaves out other phases, so a test can compare the exact
    // sequence of steps.
    QList<double> fractions() const
    {
        QList<double> out;
        for (const UpdatePhase &phase : phases) {
            if (phase.kind() == Kind::downloading)
                out.append(phase.fraction());
        }
        return out;
    }
    // What lies beside the install folder besides the folder itself.
    QStringList besideRoot() const
    {
        // Hidden entries are included so that a leftover with a leading dot is noticed too.
        QStringList names = QDir(env.path("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("quillbrook"));
        return names;
    }
    QStringList updateJobFolders() const
    {
        return QDir(*privateTempFolder()).entryList({QStringLiteral("QuillbrookUpdate-*")}, QDir::Dirs | QDir::Hidden);
    }
    // Checks the marker as well as the program's bytes: an install that kept the file but lost its
    // marker would no longer count as intact.
    bool oldProgramIntact() const
    {
        return readFile(root + "/bin/Quillbrook") == test::programScript("1.4.0")
            && QFile::exists(root + "/" + InstallLocation::kMarkerName);
    }
};

// Wraps a reason as the installer is expected to, so data rows hold the bare reason. With an empty
// reason it yields the bare prefix, which serves for failures whose wording is not pinned down.
QString installFailed(const QString &reason)
{
    return localizedFormat(QStringLiteral("Cài đặt không thành công: %@"), {reason});
}
} // namespace

// Each test builds its own InstallerFixture, so no install, server or store carries over from one
// row to the next.
class UpdateInstallerTest : public QObject
{
    Q_OBJECT
private slots:
    // The expected messages are written in Vietnamese, so the language is fixed once before the
    // first test.
    void initTestCase() { Loc::shared().setLanguage(AppLanguage::vi); }

    void aSignedReleaseIsSwappedInAndRestarted()
    {
        InstallerFixture f;
        const QByteArray archive = test::releaseArchive(QStringLiteral("2.0.0"));
        f.serve(archive);
        QVERIFY(f.install(f.offer(QStringLiteral("2.0.0"), archive)));
        // Still installing and not some finished state: in the program the quit would end the
        // process at this point.
        QCOMPARE(f.checker->phase().kind(), Kind::installing);
        QCOMPARE(f.quits, 1);

        // The request: POST of {"app":"quillbrook"} as JSON.
        QCOMPARE(f.server.received().size(), 1);
        const auto &request = f.server.received().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), QJsonObject({{"app", "quillbrook"}}));
        // The steps between depend on the archive's size, so only the two ends are compared.
        QCOMPARE(f.fractions().first(), 0.0);
        QCOMPARE(f.fractions().last(), 1.0);

        // The new program is in place, marked as an install; the old one waits beside it.
        QCOMPARE(readFile(f.root + "/bin/Quillbrook"), test::programScript("2.0.0"));
        QVERIFY(QFile::exists(f.root + "/bin/PlugIns/Lanternglass.appex/Lanternglass"));
        // Starting from the program's path, the lookup has to lead back to this root, or the
        // updated program would not be recognised as an install.
        QCOMPARE(InstallLocation::rootOf(f.root + "/bin/Quillbrook"), std::optional<QString>(f.root));
        QCOMPARE(f.restarts.size(), 1);
        const RestartPlan &plan = f.restarts.first();
        QCOMPARE(plan.program, f.root + "/bin/Quillbrook");
        // The installer runs inside the test process, so the process to be waited for is this one.
        QCOMPARE(plan.oldProcess, qint64(QCoreApplication::applicationPid()));
        QCOMPARE(readFile(plan.backup + "/bin/Quillbrook"), test::programScript("1.4.0"));
        // Exactly one neighbour is allowed, the backup named in the plan; a forgotten unpacking
        // folder would make the list longer.
        QCOMPARE(f.besideRoot(), QStringList{QFileInfo(plan.backup).fileName()});
        QVERIFY(QFile::exists(plan.script));
        // The slash keeps a sibling folder that merely begins with the same name from passing.
        QVERIFY(plan.script.startsWith(plan.jobFolder + "/"));
    }

    // Whatever goes wrong after the download, the installed program stays as it was and nothing
    // is left beside it or in the temporary folder.
    void aBadDownloadLeavesTheInstallIntact_data()
    {
        // An empty expected text means that only the general failure prefix is checked, not the
        // reason after it.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        const QString badSignature = QStringLiteral("Chữ ký của bản cập nhật không hợp lệ, đã huỷ cài đặt.");
        QTest::newRow("signed with another key") << "wrong key" << badSignature;
        QTest::newRow("tampered archive") << "tampered" << badSignature;
        QTest::newRow("no signature") << "unsigned"
                                      << "Bản cập nhật không có chữ ký, đã huỷ cài đặt.";
        QTest::newRow("truncated body") << "truncated"
                                        << "";
        QTest::newRow("another version than offered") << "wrong version"
                                                      << "Gói tải về là bản 2.1.0, không phải bản 2.0.0 được mời cài.";
        QTest::newRow("older than the running one") << "older"
                                                    << "Gói tải về (bản 1.3.0) không mới hơn bản đang dùng (1.4.0).";
        QTest::newRow("an entry escaping the folder") << "escape"
                                                      << "";
        QTest::newRow("no program inside") << "no program"
                                           << "Trong gói cập nhật không có chương trình Quillbrook (bin/Quillbrook).";
        QTest::newRow("program one level deeper")
            << "deeper"
            << "Trong gói cập nhật không có chương trình Quillbrook (bin/Quillbrook).";
    }
    void aBadDownloadLeavesTheInstallIntact()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        InstallerFixture f;
        QString offered = QStringLiteral("2.0.0");
        QByteArray archive = test::releaseArchive(offered);
        TestHttpServer::Reply reply;
        // The offer stays at 2.0.0 while the archive holds 2.1.0, so the two versions disagree
        // although the signature is good.
        if (mode == "wrong version")
            archive = test::releaseArchive(QStringLiteral("2.1.0"));
        // The assignment inside the call changes the offered version too. Offer and archive then
        // agree on 1.3.0, and the comparison with the running 1.4.0 is what refuses it.
        if (mode == "older")
            archive = test::releaseArchive(offered = QStringLiteral("1.3.0"));
        if (mode == "escape")
            archive = test::tarGz(
                {{"quillbrook/bin/Quillbrook", test::programScript(offered), 0755}, {"../outside", "planted"}});
        if (mode == "no program")
            archive = test::tarGz({{"quillbrook/README", "nothing to run"}});
        if (mode == "deeper")
            archive = test::tarGz({{"release/quillbrook/bin/Quillbrook", test::programScript(offered), 0755}});
        // Signed after the archive got its shape but before it is damaged below. The rows with an
        // odd content therefore carry a good signature and reach the later checks, while the
        // tampered row does not match its own.
        ReleaseInfo release = f.offer(offered, archive);
        if (mode == "wrong key")
            release.signature = test::SigningKey::generate().sign(archive);
        if (mode == "unsigned")
            release.signature.clear();
        // Flips one bit in the middle and keeps the length, so the size gives nothing away.
        if (mode == "tampered")
            archive[archive.size() / 2] = char(archive[archive.size() / 2] ^ 0x01);
        if (mode == "truncated") {
            // The full size has to be taken before the cut. An archive of 900 bytes is announced
            // as 900 while only 600 are sent.
            reply.declaredLength = archive.size();
            archive.chop(archive.size() / 3);
        }
        f.serve(archive, reply);

        QVERIFY(f.install(release));
        QCOMPARE(f.checker->phase().kind(), Kind::failed);
        // Rows with a known reason are compared in full; the prefix check after it applies to
        // every row.
        if (!expected.isEmpty())
            QCOMPARE(f.failure(), installFailed(expected));
        QVERIFY2(f.failure().startsWith(installFailed(QString()).trimmed()), qPrintable(f.failure()));
        QVERIFY(f.oldProgramIntact());
        QCOMPARE(f.besideRoot(), QStringList());
        QCOMPARE(f.updateJobFolders(), QStringList());
        QVERIFY(!QFile::exists(f.env.path("outside")));
        QCOMPARE(f.quits, 0);
        QVERIFY(f.restarts.isEmpty());
    }

    // Refused before anything is downloaded or made.
    void refusedBeforeTheDownload_data()
    {
        // Here the rows hold the complete message, because the minimum system refusal comes
        // without the failure prefix that the other two have.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("minimum system above the running kernel") << "minimum"
                                                                 << "Bản 2.0.0 cần nhân Linux 999.0 trở lên.";
        QTest::newRow("a build without the release key")
            << "no key"
            << installFailed("Bản này được dựng không kèm khoá kiểm tra chữ ký, nên không tự cài bản cập nhật. Hãy tải "
                             "bản mới từ trang phần mềm.");
        QTest::newRow("not running from an install of the user")
            << "package"
            << installFailed("Bản đang chạy không được cài vào thư mục riêng của bạn (có thể là gói của hệ thống), nên "
                             "không tự cập nhật được. Hãy cập nhật bằng trình quản lý gói hoặc tải bản mới từ trang "
                             "phần mềm.");
    }
    void refusedBeforeTheDownload()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        // The empty but non-null array keeps the fixture from falling back to its own key.
        InstallerFixture f(mode == "no key" ? QByteArray("") : QByteArray());
        const QByteArray archive = test::releaseArchive(QStringLiteral("2.0.0"));
        f.serve(archive);
        ReleaseInfo release = f.offer(QStringLiteral("2.0.0"), archive);
        if (mode == "minimum")
            release.minimumSystem = QStringLiteral("999.0");
        if (mode == "package")
            f.installRoot.reset();
        QVERIFY(f.install(release));
        QCOMPARE(f.failure(), expected);
        // A full, well signed archive was ready to be fetched, so zero requests shows that the
        // refusal came first.
        QCOMPARE(f.server.received().size(), 0);
        QCOMPARE(f.updateJobFolders(), QStringList());
        QVERIFY(f.oldProgramIntact());
    }

    // A text under "error" is shown as the reason; in the other rows the message falls back to the
    // status number.
    void refusalBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("JSON error text") << 403 << QByteArray("{\"error\":\"Bản này đã ngừng hỗ trợ.\"}")
                                         << "Bản này đã ngừng hỗ trợ.";
        QTest::newRow("HTML page") << 500 << QByteArray("<html><body>oops</body></html>")
                                   << "Máy chủ cập nhật trả về lỗi 500.";
        QTest::newRow("JSON without a text error")
            << 404 << QByteArray("{\"error\":42}") << "Máy chủ cập nhật trả về lỗi 404.";
        // The filler puts the "error" key at offset 9,010, beyond the first 8,192 bytes. Cut
        // there, the body is not even complete JSON, so the status number is reported.
        QTest::newRow("error past the first 8 KiB")
            << 500 << QByteArray("{\"pad\":\"") + QByteArray(9000, 'x') + "\",\"error\":\"late\"}"
            << "Máy chủ cập nhật trả về lỗi 500.";
    }
    void refusalBodies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        InstallerFixture f;
        TestHttpServer::Reply reply;
        reply.status = status;
        f.serve(body, reply);
        QVERIFY(f.install(f.offer(QStringLiteral("2.0.0"), body)));
        QCOMPARE(f.failure(), installFailed(expected));
        // The single 0.0 is the start of the download; the bytes of an error body do not count as
        // progress.
        QCOMPARE(f.fractions(), QList<double>{0.0});
        QCOMPARE(f.updateJobFolders(), QStringList());
    }

    // One step per 64 KiB written; without a length the first step reads 1.
    void progressSequences_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<QList<double>>("expected");
        // The first 65,536 of 100,000 bytes give 0.65536 and the remainder gives 1. The row with
        // 131,072 bytes is two full steps, 0.5 and 1, with no extra step at the end.
        QTest::newRow("100,000 bytes with length") << 100000 << true << QList<double>{0.0, 65536.0 / 100000.0, 1.0};
        QTest::newRow("200,000 bytes without length") << 200000 << false << QList<double>{0.0, 1.0};
        QTest::newRow("shorter than one step") << 1000 << true << QList<double>{0.0, 1.0};
        QTest::newRow("exactly two steps") << 131072 << true << QList<double>{0.0, 0.5, 1.0};
    }
    void progressSequences()
    {
        QFETCH(int, size);
        QFETCH(bool, withLength);
        QFETCH(QList<double>, expected);
        InstallerFixture f;
        TestHttpServer::Reply reply;
        reply.omitLength = !withLength;
        const QByteArray body(size, 'q');
        f.serve(body, reply);
        QVERIFY(f.install(f.offer(QStringLiteral("2.0.0"), body)));
        QCOMPARE(f.fractions(), expected);
        // The body is no archive: the signature holds, the unpacking fails, after the download.
        QVERIFY(f.phases.contains(UpdatePhase::installing()));
        QCOMPARE(f.checker->phase().kind(), Kind::failed);
    }

    void anAnnouncedSizePastTheCapIsRefused()
    {
        InstallerFixture f;
        TestHttpServer::Reply reply;
        // One byte over the cap is announced, but only 1,000 are sent and the connection stays
        // open. The refusal must therefore come from the announced length, not from counting
        // received bytes.
        reply.declaredLength = UpdateDownload::kMaxBytes + 1;
        reply.keepOpen = true;
        f.serve(QByteArray(1000, 'q'), reply);
        QVERIFY(f.install(f.offer(QStringLiteral("2.0.0"), "q")));
        QCOMPARE(f.failure(), installFailed("Máy chủ gửi nhiều hơn mức một bản cập nhật có thể có (512 MB), đã dừng tải."));
        QVERIFY(f.oldProgramIntact());
    }

    // A server trickling bytes keeps the idle time-out away, but not the overall deadline.
    void aSlowBodyMeetsTheDeadline()
    {
        // Created before the fixture so that it is in place when the fixture's objects are made
        // and is still there when they are destroyed.
        test::ManualTime time;
        InstallerFixture f;
        TestHttpServer::Reply reply;
        // 10,485,760 bytes are announced and none sent at first, so the download waits for what
        // the loop trickles.
        reply.declaredLength = 10 << 20;
        reply.keepOpen = true;
        f.serve(QByteArray(), reply);
        const ReleaseInfo release = f.offer(QStringLiteral("2.0.0"), "q");
        // Not done through install(), which would sit waiting for the end while this test has to
        // feed the server and move the clock itself.
        f.checker->setPhase(UpdatePhase::available(release));
        f.phases.clear();
        f.checker->installUpdate(release);
        QTRY_COMPARE(f.server.received().size(), 1);
        int steps = 0;
        // Stops one step short of the deadline. Were it 600 s, the rounds would start at 0 to 400
        // s and leave the clock at 500 s; the advance after the loop then reaches 600 s.
        for (Seconds elapsed{}; elapsed + 100s < UpdateDownload::kDeadline; elapsed += 100s) {
            // One piece a step: its progress shows it arrived before the clock moves on.
            f.server.trickle(QByteArray(UpdateDownload::kPieceBytes, 'q'));
            ++steps;
            // One more than the pieces sent, because the list begins with the 0.0 of the start.
            QTRY_COMPARE(f.fractions().size(), steps + 1);
            time.advance(100s);
            QCOMPARE(f.checker->phase().kind(), Kind::downloading);
        }
        time.advance(100s);
        QTRY_COMPARE(f.checker->phase().kind(), Kind::failed);
        QCOMPARE(f.failure(), installFailed("Hết thời gian chờ máy chủ phản hồi."));
        waitForBackgroundWork();
        QCOMPARE(f.updateJobFolders(), QStringList());
    }
};

// No windows are involved, so a plain core application without a display is enough.
QTEST_GUILESS_MAIN(UpdateInstallerTest)
#include "tst_UpdateInstaller.moc"
