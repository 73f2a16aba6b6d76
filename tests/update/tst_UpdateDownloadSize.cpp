#include "HttpClient.h"
#include "Loc.h"
#include "TestCertificate.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestRelease.h"
#include "UpdateDownload.h"
#include "UpdateSignature.h"
#include "WorkerPool.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

using namespace qb;
using qb::test::TestHttpServer;

namespace {
const QByteArray kSizeDownloadPath = "/api/download";

// Downloads at real size from an HTTPS server on 127.0.0.1 through the built helper.
struct DownloadSizeFixture {
    test::TestEnvironment env;
    test::TestCertificate tls = test::makeLoopbackCertificate();
    TestHttpServer server;
    HttpClient http;
    QString destination = env.path("download/archive");

    DownloadSizeFixture()
    {
        test::useBuiltFetchHelper();
        HttpClient::setExtraTrustedCertificates({tls.certificate.toPem()});
        server.listenTls(tls.certificate, tls.key);
        QDir().mkpath(env.path("download"));
    }
    ~DownloadSizeFixture()
    {
        waitForBackgroundWork();
        HttpClient::setExtraTrustedCertificates({});
    }
    // Runs one download to its end; empty when it succeeded, else the reason.
    QString download(const TestHttpServer::Reply &reply)
    {
        server.setReply(kSizeDownloadPath, reply);
        UpdateDownload download(http);
        std::optional<UpdateStatus> outcome;
        // A real event loop, as the program's: one that polls now and then would hand the
        // helper's pipe a single buffer per poll and make the body crawl.
        QEventLoop loop;
        download.start(server.url(QString::fromLatin1(kSizeDownloadPath)), destination, {},
                       [&outcome, &loop](const UpdateStatus &status) {
                           outcome = status;
                           loop.quit();
                       });
        if (!outcome) {
            QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!outcome)
            return QStringLiteral("no end");
        return outcome->ok() ? QString() : outcome->error().message;
    }
};

// Whether the file is the streamed pattern, `length` bytes long.
bool holdsPattern(const QString &path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != length)
        return false;
    const QByteArray &pattern = TestHttpServer::streamPattern();
    for (qint64 at = 0; at < length; at += pattern.size()) {
        if (file.read(pattern.size()) != pattern.left(std::min<qint64>(pattern.size(), length - at)))
            return false;
    }
    return true;
}
} // namespace

// Bodies far past one frame of the helper, and past what the network library would buffer
// while the helper waits on the program.
class UpdateDownloadSizeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Loc::shared().setLanguage(AppLanguage::vi); }

    void aLargeSignedBodyArrivesWhole()
    {
        DownloadSizeFixture f;
        QByteArray body(200'000'000, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(body.data()), body.size() / 4);
        const test::SigningKey key = test::SigningKey::generate();
        const QString signature = key.sign(body);
        TestHttpServer::Reply reply;
        reply.body = std::move(body);
        QCOMPARE(f.download(reply), QString());
        reply = {};
        QCOMPARE(QFileInfo(f.destination).size(), qint64(200'000'000));
        QVERIFY(UpdateSignature::verifyFile(f.destination, signature, key.publicKey).ok());
    }

    // The largest update there may be still arrives.
    void aBodyOfExactlyTheCapArrives()
    {
        DownloadSizeFixture f;
        TestHttpServer::Reply reply;
        reply.streamed = UpdateDownload::kMaxBytes;
        QCOMPARE(f.download(reply), QString());
        QVERIFY(holdsPattern(f.destination, UpdateDownload::kMaxBytes));
    }

    // A body without end stops at the cap, and the message says whose doing that is.
    void anEndlessBodyStopsAtTheCap()
    {
        DownloadSizeFixture f;
        TestHttpServer::Reply reply;
        reply.streamed = -1;
        QCOMPARE(f.download(reply),
                 localizedFormat(QStringLiteral("Máy chủ gửi nhiều hơn mức một bản cập nhật có thể có (%@ MB), đã dừng tải."),
                                 {QStringLiteral("512")}));
    }
};

QTEST_GUILESS_MAIN(UpdateDownloadSizeTest)
#include "tst_UpdateDownloadSize.moc"
