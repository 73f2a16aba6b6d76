/*
 * Drives the manifest fetch through the HTTP client and its helper process, with a local server
 * playing the part of the update host. Most tests set a reply for one path, fetch it, and check
 * both the result and the list of requests the server saw; the decoding tests call
 * Manifest::decode directly. The allowance for plain HTTP, the extra trusted certificates, the
 * helper path and the language are shared by the whole process, so a test that changes one puts it
 * back for the tests after it.
 */
#include "HttpClient.h"
#include "Loc.h"
#include "Manifest.h"
#include "ManualTime.h"
#include "Runtime.h"
#include "TestCertificate.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "TestRelease.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace qb;
using qb::test::TestHttpServer;

namespace {
const QByteArray kPath = "/updates/quillbrook.json";
HttpRequest get(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}
// The error texts are compared in Vietnamese unless a test sets another language first.
const QString kNotReady = QString::fromUtf8("Máy chủ chưa có thông tin phiên bản.");
} // namespace

// The manifest fetch and the HTTP rules under it, against a real server on 127.0.0.1.
class ManifestFetchTest : public QObject
{
    Q_OBJECT
private:
    // Turns the callback into a return value by running the event loop until it comes. An empty
    // optional means that nothing came within 10 seconds; a fetch that failed in the ordinary way
    // is a filled optional holding an UpdateError. The wait is in real time, so tests that move
    // the clock by hand call fetchManifest themselves.
    std::optional<ManifestResult> fetch(const QUrl &url, Seconds timeout = Manifest::kTimeout)
    {
        std::optional<ManifestResult> out;
        fetchManifest(
            m_http, url, this, [&out](const ManifestResult &r) { out = r; }, timeout);
        if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
            return std::nullopt;
        return out;
    }
    // This process's children that are the HTTPS helper.
    static int childHelpers()
    {
        int count = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            // Splitting an empty list still gives one empty piece, which is why the pid is checked
            // before it counts.
            for (const QByteArray &pid : children.readAll().simplified().split(' ')) {
                QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
                // The kernel keeps 15 characters of a process name, so the 16 of
                // "quillbrook-fetch" lose their last letter here.
                count += !pid.isEmpty() && name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "quillbrook-fetc";
            }
        }
        return count;
    }
    // Gives null both when no result came and when the fetch succeeded. The pointer leads into the
    // optional passed in, so the caller must keep that in a variable for as long as it uses the
    // error; passing the call to fetch() straight in would leave the pointer dangling.
    static const UpdateError *errorOf(const std::optional<ManifestResult> &result)
    {
        return result ? std::get_if<UpdateError>(&*result) : nullptr;
    }

    test::TestEnvironment m_env;
    HttpClient m_http;

private slots:
    void initTestCase()
    {
        // The server speaks plain HTTP in most tests, which the client refuses even on loopback
        // without this allowance.
        HttpClient::setPlainHttpAllowedForLoopback(true);
        test::useBuiltFetchHelper();
    }
    void cleanupTestCase() { HttpClient::setPlainHttpAllowedForLoopback(false); }
    // However a request ends, its helper is waited for: never a process object destroyed while
    // its helper still runs.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process"))); }
    // Keeps the event loop running for a moment, so a helper that is still ending can be waited
    // for before the next row starts.
    void cleanup() { QTest::qWait(100); }

    // Rows that do not decode leave the last three columns blank, because the test returns before
    // it reads them. The bodies are served over HTTP, so these rows cover the path from the socket
    // to the decoded release.
    void readsManifests_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("minimum"); // "<none>" when absent
        QTest::newRow("full") << QByteArray(R"({"version":"1.4.2","notes":"Sửa lỗi","minimumSystemVersion":"5.10"})")
                              << true << "1.4.2" << QString::fromUtf8("Sửa lỗi") << "5.10";
        // The blanks around the version go first and then the V, so "  V2.0" with a tab after it
        // becomes "2.0". The doubled backslash leaves the escape to the JSON parser.
        QTest::newRow("padded V") << QByteArray("{\"version\":\"  V2.0\\t\"}") << true << "2.0"
                                  << ""
                                  << "<none>";
        QTest::newRow("lone v") << QByteArray(R"({"version":"v"})") << false << ""
                                << ""
                                << "";
        QTest::newRow("nulls") << QByteArray(R"({"version":"2.0","notes":null,"minimumSystemVersion":null})") << true
                               << "2.0"
                               << ""
                               << "<none>";
        // The leading zero shows that the text is passed on as it is, not rebuilt from parsed
        // numbers as "6.10".
        QTest::newRow("minimum kept as sent")
            << QByteArray(R"({"version":"2.0","minimumSystemVersion":"06.10"})") << true << "2.0"
            << ""
            << "06.10";
        QTest::newRow("extra members") << QByteArray(R"({"version":"2.0","url":"x","size":12,"notes":"n"})") << true
                                       << "2.0"
                                       << "n"
                                       << "<none>";
        // The isolate U+2066, the mark U+200F and the escape character go, while line break and
        // tab stay. What followed the escape character is printable text, so "[31m" is left in the
        // notes.
        QTest::newRow("control and bidi characters dropped from notes")
            << QByteArray("{\"version\":\"2.0\",\"notes\":\"a\u2066b\\nc\\td\u200f\u001b[31m\"}") << true << "2.0"
            << "ab\nc\td[31m"
            << "<none>";
        // The notes alone fill 1 MiB, 1048576 bytes, and the 28 bytes of JSON around them take the
        // body over it. The JSON is well formed, so its size is the one reason to refuse it.
        QTest::newRow("over 1 MiB, however valid")
            << QByteArray(R"({"version":"2.0","notes":")") + QByteArray(1 << 20, 'n') + QByteArray(R"("})") << false
            << ""
            << ""
            << "";
        QTest::newRow("version as number") << QByteArray(R"({"version":2})") << false << ""
                                           << ""
                                           << "";
        QTest::newRow("version null") << QByteArray(R"({"version":null})") << false << ""
                                      << ""
                                      << "";
        QTest::newRow("version missing") << QByteArray(R"({"notes":"n"})") << false << ""
                                         << ""
                                         << "";
        QTest::newRow("notes as number") << QByteArray(R"({"version":"2.0","notes":3})") << false << ""
                                         << ""
                                         << "";
        QTest::newRow("minimum as number")
            << QByteArray(R"({"version":"2.0","minimumSystemVersion":14})") << false << ""
            << ""
            << "";
        QTest::newRow("top-level array") << QByteArray(R"([{"version":"2.0"}])") << false << ""
                                         << ""
                                         << "";
        QTest::newRow("not JSON") << QByteArray("<html>hi</html>") << false << ""
                                  << ""
                                  << "";
        QTest::newRow("empty body") << QByteArray() << false << ""
                                    << ""
                                    << "";
    }
    void readsManifests()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setJson(kPath, body);
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        QVERIFY(result);
        // The server did answer with 200, so the error has to come from the decoding domain, not
        // the network one.
        if (!decodes) {
            const UpdateError *error = errorOf(result);
            QVERIFY(error);
            QCOMPARE(error->domain, kDecodingErrorDomain);
            QVERIFY(!error->message.isEmpty());
            return;
        }
        QFETCH(QString, version);
        QFETCH(QString, notes);
        QFETCH(QString, minimum);
        const auto *release = std::get_if<ReleaseInfo>(&*result);
        QVERIFY(release);
        QCOMPARE(release->version, version);
        QCOMPARE(release->notes, notes);
        // The marker keeps two cases apart that an empty string would merge: no minimum at all,
        // and a minimum that is empty text.
        QCOMPARE(release->minimumSystem, minimum == "<none>" ? std::nullopt : std::optional(minimum));
    }

    // A version is digits and dots with an optional pre-release and build part, nothing else;
    // the minimum system is digits and dots. Anything else is a malformed manifest, never an
    // offer: control and bidirectional characters are refused, not stripped into a new version.
    void refusesMalformedVersions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("version"); // "" when refused
        // Takes the body as a QByteArray, so plain literals convert on the call and the column
        // type matches what QFETCH asks for.
        const auto row = [](const char *name, const QByteArray &body, const QString &version) {
            QTest::newRow(name) << body << version;
        };
        row("plain", R"({"version":"2.0"})", "2.0");
        row("pre-release and build", R"({"version":"v2.0.0-beta.3+exp-7.sha"})", "2.0.0-beta.3+exp-7.sha");
        row("minimum of dotted numbers", R"({"version":"2.0","minimumSystemVersion":"6.1"})", "2.0");
        // This row checks that an empty minimum does not spoil the offer; the minimum itself is
        // not compared here.
        row("empty minimum means none", R"({"version":"2.0","minimumSystemVersion":""})", "2.0");
        row("leading hyphen", R"({"version":"-2.0"})", "");
        // In a raw literal the escape stays as six characters, so it is the JSON parser that makes
        // the NUL. A real NUL in the literal would cut the body short there.
        row("NUL inside", R"({"version":"2.0\u0000evil"})", "");
        row("line break and right-to-left override", R"({"version":"2.0\n\u202eevil"})", "");
        row("bidi mark only", R"({"version":"2.0\u200f"})", "");
        // Trimming gives "v 1.9" and dropping the v leaves " 1.9". The blanks are not trimmed a
        // second time, so the version starts with a space and is refused.
        row("space inside after v", R"({"version":" v 1.9"})", "");
        row("empty", R"({"version":""})", "");
        row("letters after the numbers", R"({"version":"2.0evil"})", "");
        row("empty place", R"({"version":"2..0"})", "");
        row("trailing dot", R"({"version":"2.0."})", "");
        row("empty pre-release", R"({"version":"2.0-"})", "");
        row("empty build", R"({"version":"2.0+"})", "");
        // U+0662 is the Arabic-Indic digit two. Unicode counts it as a digit, so a check that
        // accepts digits of any script would let it pass.
        row("other script's digits", "{\"version\":\"\u0662.0\"}", "");
        row("minimum of letters", R"({"version":"2.0","minimumSystemVersion":"abc"})", "");
        row("minimum with spaces", R"({"version":"2.0","minimumSystemVersion":" 6.1 "})", "");
        row("minimum with a control character", R"({"version":"2.0","minimumSystemVersion":"6.1\u0007"})", "");
        row("minimum with a pre-release", R"({"version":"2.0","minimumSystemVersion":"6.1-rc1"})", "");
    }
    void refusesMalformedVersions()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, version);
        // Decodes without a server, as the rules for the text do not depend on how it arrived.
        const ManifestResult decoded = Manifest::decode(body);
        if (version.isEmpty()) {
            const UpdateError *error = std::get_if<UpdateError>(&decoded);
            const ReleaseInfo *offered = std::get_if<ReleaseInfo>(&decoded);
            // When a bad version is accepted, the failure message shows the version that would
            // have been offered.
            QVERIFY2(error, qPrintable(offered ? offered->version : QString()));
            QCOMPARE(error->domain, kDecodingErrorDomain);
            return;
        }
        QVERIFY(std::holds_alternative<ReleaseInfo>(decoded));
        QCOMPARE(std::get<ReleaseInfo>(decoded).version, version);
    }

    // The signature over the release archive rides along as an added member; older programs
    // ignore it, and only a string is accepted.
    void carriesTheSignature()
    {
        // std::get throws when the variant holds the error instead, so a manifest refused by
        // mistake cannot pass for one without a signature.
        const auto decoded = Manifest::decode(R"({"version":"2.0","signature":"c2lnbmF0dXJl"})");
        QCOMPARE(std::get<ReleaseInfo>(decoded).signature, QStringLiteral("c2lnbmF0dXJl"));
        QCOMPARE(std::get<ReleaseInfo>(Manifest::decode(R"({"version":"2.0","signature":null})")).signature, QString());
        QCOMPARE(std::get<ReleaseInfo>(Manifest::decode(R"({"version":"2.0"})")).signature, QString());
        QVERIFY(std::holds_alternative<UpdateError>(Manifest::decode(R"({"version":"2.0","signature":7})")));
    }

    void sendsAPlainGet()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setJson(kPath, R"({"version":"1.0"})");
        // Asks only that some result came; what matters here is the request as the server recorded
        // it.
        QVERIFY(fetch(server.url(QString::fromLatin1(kPath))));
        QCOMPARE(server.received().size(), 1);
        const auto &request = server.received().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kPath);
        // The server stores header names in lower case, so the lookup must use lower case too.
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
        QVERIFY(request.body.isEmpty());
    }

    void onlyStatus200Counts_data()
    {
        // 201 is a success in HTTP and still does not count. Apart from 204, which the server
        // sends without a body, the replies carry a valid manifest, so the status alone decides.
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        QTest::newRow("201") << 201;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }
    void onlyStatus200Counts()
    {
        QFETCH(int, status);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setJson(kPath, R"({"version":"9.0"})", status);
        const UpdateError *error = nullptr;
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        // The assignment inside the check is meant: it stores the pointer and fails when it is
        // null. It points into `result`, which lives to the end of the test.
        QVERIFY(error = errorOf(result));
        QCOMPARE(*error, updateError(kNotReady));
        QCOMPARE(error->domain, QString("Update"));
        QCOMPARE(error->code, -1);
    }

    void refusesARedirectToPlainHttp()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        // The target holds a valid manifest on a loopback address that a direct request may use.
        // If the redirect were followed the fetch would succeed, so the refusal comes from the
        // redirect rule alone.
        server.setJson("/plain.json", R"({"version":"9.0"})");
        TestHttpServer::Reply redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", server.url("/plain.json").toEncoded()}};
        server.setReply(kPath, redirect);
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->domain, kNetworkErrorDomain);
        QCOMPARE(error->code, int(HttpError::Kind::insecure));
        // A count of 1 shows that the client stopped at the redirect and did not ask for the
        // second path.
        QCOMPARE(server.received().size(), 1);
    }

    // 64 MiB of zeros in 64 KiB, read with no cap of the caller's: the network library stops
    // unpacking it, and the reason is said in words.
    void aCompressedBombIsSaidInWords()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply bomb;
        bomb.body = test::gzip(QByteArray(64 << 20, '\0'));
        bomb.headers = {{"Content-Encoding", "gzip"}};
        server.setReply(kPath, bomb);
        std::optional<HttpResult> result;
        // Calls the client directly, because a manifest fetch has its own size limit and would
        // stop the body for that reason first.
        m_http.fetch(get(server.url(QString::fromLatin1(kPath))), this, [&result](const HttpResult &r) { result = r; });
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        QVERIFY(result->error);
        QCOMPARE(result->error->message, QString::fromUtf8("Câu trả lời nén của máy chủ không giải nén được hoặc giải nén ra quá lớn."));
    }

    // A redirect to anything but an HTTPS address is refused in words, whatever the place.
    void refusesRedirectsToOtherPlaces_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("message");
        // The text quotes the refused address, so each row fills it in. An empty Location has
        // nothing to quote and gets a sentence of its own.
        const QString insecure = QString::fromUtf8("Máy chủ chuyển hướng sang địa chỉ không an toàn: %1");
        QTest::newRow("data") << QByteArray("data:application/json,{}") << insecure.arg("data:application/json,{}");
        QTest::newRow("file") << QByteArray("file:///etc/passwd") << insecure.arg("file:///etc/passwd");
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/m.json") << insecure.arg("ftp://127.0.0.1/m.json");
        QTest::newRow("empty") << QByteArray("")
                               << QString::fromUtf8("Máy chủ chuyển hướng sang một chỗ không phải địa chỉ HTTPS.");
    }
    void refusesRedirectsToOtherPlaces()
    {
        QFETCH(QByteArray, location);
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", location}};
        server.setReply(kPath, redirect);
        const UpdateError *error = nullptr;
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        QVERIFY(error = errorOf(result));
        QCOMPARE(error->code, int(HttpError::Kind::insecure));
        // QTEST compares with the column of this name in the current row, so no QFETCH is needed
        // for it.
        QTEST(error->message, "message");
    }

    void checksCertificates_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("unknown issuer") << false;
        QTest::newRow("trusted by the test") << true;
    }
    void checksCertificates()
    {
        QFETCH(bool, trusted);
        const test::TestCertificate tls = test::makeLoopbackCertificate();
        QVERIFY(!tls.certificate.isNull());
        TestHttpServer server;
        QVERIFY(server.listenTls(tls.certificate, tls.key));
        server.setJson(kPath, R"({"version":"3.1"})");
        // The same certificate is served in both rows, and this list is the one thing that differs
        // between them.
        if (trusted)
            HttpClient::setExtraTrustedCertificates({tls.certificate.toPem()});
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        // Put back before the first check on the result: a failed check returns at once and would
        // leave the certificate trusted for later tests.
        HttpClient::setExtraTrustedCertificates({});
        QVERIFY(result);
        if (trusted) {
            QCOMPARE(std::get<ReleaseInfo>(*result).version, QString("3.1"));
            return;
        }
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->code, int(HttpError::Kind::transport));
        // The client gave up during the handshake, so not even the path of the request was sent.
        QCOMPARE(server.received().size(), 0);
    }

    // The counterpart of refusesARedirectToPlainHttp: the first answer comes over plain HTTP and
    // the second over TLS. Two servers are used because one listens either in plain or with TLS.
    void followsARedirectToHttps()
    {
        const test::TestCertificate tls = test::makeLoopbackCertificate();
        TestHttpServer secure;
        QVERIFY(secure.listenTls(tls.certificate, tls.key));
        secure.setJson("/moved.json", R"({"version":"3.2"})");
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply redirect;
        redirect.status = 301;
        redirect.headers = {{"Location", secure.url("/moved.json").toEncoded()}};
        server.setReply(kPath, redirect);
        HttpClient::setExtraTrustedCertificates({tls.certificate.toPem()});
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        HttpClient::setExtraTrustedCertificates({});
        QVERIFY(result);
        QCOMPARE(std::get<ReleaseInfo>(*result).version, QString("3.2"));
        QCOMPARE(secure.received().size(), 1);
    }

    void reportsAClosedPort()
    {
        // A server is opened just to learn a free port and is closed at the end of the block, so a
        // connection to that number is then refused.
        quint16 port = 0;
        {
            TestHttpServer server;
            QVERIFY(server.listen());
            port = server.port();
        }
        const auto result = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/updates/quillbrook.json").arg(port)));
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->domain, kNetworkErrorDomain);
        QCOMPARE(error->code, int(HttpError::Kind::transport));
        QCOMPARE(error->message, QString::fromUtf8("Máy chủ từ chối kết nối."));
    }

    void timesOutOnASlowServer()
    {
        // Replaces waiting with a clock the test moves itself, so the 2 s limit is tested without
        // spending 2 s.
        test::ManualTime time;
        ManualScheduler &manual = time.scheduler;
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply slow;
        slow.stall = true;
        server.setReply(kPath, slow);
        std::optional<ManifestResult> result;
        fetchManifest(
            m_http, server.url(QString::fromLatin1(kPath)), this, [&result](const ManifestResult &r) { result = r; },
            2s);
        // The clock moves only after the request has reached the server. Advancing sooner could
        // test a request that has not been sent yet.
        QTRY_COMPARE(server.received().size(), 1);
        // 1.9 s is still within the limit of 2 s; 200 ms more makes 2.1 s and passes it.
        manual.advance(1.9s);
        QVERIFY(!result);
        manual.advance(200ms);
        QTRY_VERIFY(result.has_value());
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->code, int(HttpError::Kind::timeout));
    }

    // A server sending a byte now and then resets the idle time-out but not the deadline.
    void aTricklingServerMeetsTheDeadline()
    {
        test::ManualTime time;
        ManualScheduler &manual = time.scheduler;
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply trickle;
        trickle.body = "{";
        // One byte is sent and 1000 are announced, so the client goes on waiting for the rest. The
        // five bytes sent later bring it to 6, far from complete.
        trickle.declaredLength = 1000;
        trickle.keepOpen = true;
        server.setReply(kPath, trickle);
        const HttpRequest request = Manifest::request(server.url(QString::fromLatin1(kPath)));
        QCOMPARE(request.deadline, Manifest::kDeadline);
        int pieces = 0;
        std::optional<HttpError> failure;
        bool finished = false;
        HttpStreamHandlers handlers;
        handlers.onData = [&](const QByteArray &) {
            ++pieces;
            return true;
        };
        handlers.onFinished = [&](const std::optional<HttpError> &error) {
            failure = error;
            finished = true;
        };
        m_http.stream(request, this, handlers);
        QTRY_COMPARE(pieces, 1);
        // Five rounds, at 10, 20, 30, 40 and 50 s. The first byte was piece 1, so the round at 10
        // s waits for piece 2 and the one at 50 s for piece 6. Waiting for the piece makes sure
        // the client has seen the byte before the clock moves again.
        for (int second = 10; second < 60; second += 10) {
            manual.advance(10s);
            QVERIFY(!finished);
            server.trickle(" ");
            QTRY_COMPARE(pieces, second / 10 + 1);
        }
        // Brings the clock to 60 s. The last byte came just 10 s of clock time earlier, so it is
        // the deadline for the whole request that ends it.
        manual.advance(10s);
        QTRY_VERIFY(finished);
        QVERIFY(failure);
        QCOMPARE(failure->kind, HttpError::Kind::timeout);
    }

    // A body that ends early or does not decode is never handed on as whole.
    void brokenBodiesAreTransportErrors_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<qint64>("declaredLength");
        QTest::addColumn<AppLanguage>("language");
        // Said in the interface language, never in Qt's English.
        QTest::addColumn<QString>("message");
        const QString closed = QString::fromUtf8("Máy chủ đóng kết nối trước khi gửi xong.");
        const QString unreadable = QString::fromUtf8("Câu trả lời nén của máy chủ không giải nén được hoặc giải nén ra quá lớn.");
        QTest::newRow("cut short") << QByteArray() << qint64(500) << AppLanguage::vi << closed;
        QTest::newRow("cut short en") << QByteArray() << qint64(500) << AppLanguage::en
                                      << "The server closed the connection before it finished sending.";
        QTest::newRow("gzip that does not inflate") << QByteArray("gzip") << qint64(-1) << AppLanguage::vi << unreadable;
        QTest::newRow("deflate that does not inflate")
            << QByteArray("deflate") << qint64(-1) << AppLanguage::en
            << QString::fromUtf8("The server’s compressed answer does not unpack, or unpacks too large.");
    }
    void brokenBodiesAreTransportErrors()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(qint64, declaredLength);
        QFETCH(AppLanguage, language);
        Loc::shared().setLanguage(language);
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply broken;
        // The manifest is 17 bytes and the filler 64, so 81 bytes are sent. With 500 declared, 419
        // are missing when the connection closes; with -1 the length is right and the false
        // Content-Encoding is what breaks the body.
        broken.body = R"({"version":"9.9"})" + QByteArray(64, '\x7f');
        broken.declaredLength = declaredLength;
        if (!encoding.isEmpty())
            broken.headers = {{"Content-Encoding", encoding}};
        server.setReply(kPath, broken);
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        // Decoding these bytes as they stand would fail too, but in the other domain. This check
        // shows that the broken body was stopped before the decoder.
        QCOMPARE(error->domain, kNetworkErrorDomain);
        QCOMPARE(error->code, int(HttpError::Kind::transport));
        QTEST(error->message, "message");
        // Other tests compare Vietnamese texts, so the language is set back for them.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    void refusesPlainHttpElsewhere_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackAllowed");
        // The allowance is on in this row, which shows that it covers loopback addresses and not
        // plain HTTP as a whole.
        QTest::newRow("plain http to another host") << "http://example.com/updates/quillbrook.json" << true;
        QTest::newRow("loopback without the test allowance") << "http://127.0.0.1:9/x.json" << false;
        QTest::newRow("another scheme") << "ftp://127.0.0.1/x.json" << true;
        QTest::newRow("not a URL") << "" << true;
    }
    void refusesPlainHttpElsewhere()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopbackAllowed);
        HttpClient::setPlainHttpAllowedForLoopback(loopbackAllowed);
        const auto result = fetch(QUrl(url));
        // Restored before the checks, since a failed one returns at once and the tests after it
        // need plain HTTP.
        HttpClient::setPlainHttpAllowedForLoopback(true);
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->code, int(HttpError::Kind::insecure));
        QVERIFY(HttpClient::isAllowedAddress(QUrl("https://updates.example.org/a.json")));
    }

    void streamsTheBodyInPieces()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply big;
        big.body = QByteArray(300000, 'x');
        server.setReply("/big", big);
        HttpHead head;
        QByteArray body;
        bool finished = false;
        HttpStreamHandlers handlers;
        handlers.onHead = [&](const HttpHead &h) {
            // The head has to come before any of the body. Inside a handler a failed QVERIFY marks
            // the test as failed but leaves only the lambda, not the test.
            QVERIFY(body.isEmpty());
            head = h;
        };
        handlers.onData = [&](const QByteArray &piece) {
            body += piece;
            return true;
        };
        handlers.onFinished = [&](const std::optional<HttpError> &error) {
            QVERIFY(!error);
            finished = true;
        };
        m_http.stream(get(server.url("/big")), this, handlers);
        QTRY_VERIFY(finished);
        QCOMPARE(head.status, 200);
        QCOMPARE(head.expectedLength, qint64(300000));
        // Comparing the joined pieces shows that none was lost, doubled or moved. How many there
        // were is left open, as that depends on how the data arrives.
        QCOMPARE(body, big.body);
    }

    void capsTheCollectedBody()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply big;
        big.status = 500;
        big.body = QByteArray(100000, 'y');
        server.setReply("/refused", big);
        HttpRequest request = get(server.url("/refused"));
        request.maxBodyBytes = 8192;
        std::optional<HttpResult> result;
        m_http.fetch(request, this, [&result](const HttpResult &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        // A status of 500 is still a complete HTTP exchange, so ok() holds and the caller has to
        // look at the status itself.
        QVERIFY(result->ok());
        QCOMPARE(result->response.head.status, 500);
        // One byte more than the cap of 8192 is kept. A caller can so tell a body that was cut, at
        // 8193, from one that just fits, at 8192.
        QCOMPARE(result->response.body.size(), qsizetype(8193));
    }

    // The helper is part of the install: when it is missing, broken or ends without an answer,
    // the request fails with words that say so, never hangs.
    void reportsAHelperThatCannotAnswer_data()
    {
        QTest::addColumn<QString>("helper"); // "<missing>", "<not executable>" or a program
        QTest::addColumn<QString>("message");
        const QString missing = QString::fromUtf8(
            "Không tìm thấy chương trình phụ quillbrook-fetch cạnh Quillbrook; hãy cài lại Quillbrook");
        QTest::newRow("missing") << "<missing>" << missing;
        QTest::newRow("not executable") << "<not executable>" << missing;
        // This program ends at once without output, while the cat of the next row copies its input
        // back. Either way no valid answer comes, and both get the same words.
        QTest::newRow("ends without a word") << "/bin/true"
                                             << QString::fromUtf8("Chương trình phụ quillbrook-fetch dừng giữa chừng.");
        QTest::newRow("speaks no frames") << "/bin/cat"
                                          << QString::fromUtf8("Chương trình phụ quillbrook-fetch dừng giữa chừng.");
    }
    void reportsAHelperThatCannotAnswer()
    {
        QFETCH(QString, helper);
        QFETCH(QString, message);
        TestHttpServer server;
        QVERIFY(server.listen());
        server.setJson(kPath, R"({"version":"1.0"})");
        // The markers stand for paths in the test environment: the first names a file that does
        // not exist, the second a file written here without being made executable.
        if (helper == "<missing>")
            helper = m_env.path("gone/quillbrook-fetch");
        if (helper == "<not executable>") {
            helper = m_env.path("quillbrook-fetch");
            test::writeFile(helper, "#!/bin/sh\n");
        }
        HttpClient::setHelperProgram(helper);
        const auto result = fetch(server.url(QString::fromLatin1(kPath)));
        // Puts the real helper back before the checks, so a failure here does not spread to the
        // tests that follow.
        test::useBuiltFetchHelper();
        const UpdateError *error = errorOf(result);
        QVERIFY(error);
        QCOMPARE(error->code, int(HttpError::Kind::transport));
        QCOMPARE(error->message, message);
        // The request did not reach the server by another way, such as a fetch inside this
        // process.
        QCOMPARE(server.received().size(), 0);
    }

    void dropsTheAnswerWhenTheCallerIsGone()
    {
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpServer::Reply held;
        held.hold = true;
        held.body = "{}";
        server.setReply("/held", held);
        bool called = false;
        // Held by a plain pointer because the test deletes it in the middle of the request, which
        // is what cancels it.
        auto *context = new QObject;
        m_http.fetch(get(server.url("/held")), context, [&called](const HttpResult &) { called = true; });
        // Once the server has the request, the helper is surely running and waiting for the held
        // reply. The count of exactly 1 below also shows that no helper of an earlier test is
        // left.
        QTRY_COMPARE(server.received().size(), 1);
        QCOMPARE(childHelpers(), 1);
        delete context;
        // Cancelling ends the helper.
        QTRY_COMPARE(childHelpers(), 0);
        // Lets the held reply go after the caller has gone; the short wait then gives a late
        // callback the time to show itself.
        server.release();
        QTest::qWait(50);
        QVERIFY(!called);
    }
};

// The tests need an event loop but no windows, so they run on a QCoreApplication and need no
// display.
QTEST_GUILESS_MAIN(ManifestFetchTest)
#include "tst_ManifestFetch.moc"
