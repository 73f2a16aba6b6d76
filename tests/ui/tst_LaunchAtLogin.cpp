/*
 * Checks starting at login by way of the autostart entry that LaunchAtLogin writes: switching it
 * on creates the file, switching it off removes it, and status() is told by the entry and the
 * program behind it. The path given to setExecutable() is static and outlives the object, so the
 * tests that set it clear it at the end. The environment is shared by the tests too, so a test
 * must not leave its entry behind.
 */
#include "LaunchAtLogin.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

class LaunchAtLoginTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void writesAndRemovesEntry()
    {
        // Spaces, double quotes and a dollar sign are what the quoting of Exec has to cope with.
        const QString program = m_env.path(QStringLiteral("bin/My \"Quill\" $app"));
        QVERIFY(test::writeFile(program, "#!/bin/sh\n"));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        LaunchAtLogin::setExecutable(program);
        LaunchAtLogin login;
        QVERIFY(LaunchAtLogin::entryPath().startsWith(m_env.root()));
        QCOMPARE(LaunchAtLogin::status(), LaunchAtLogin::Status::notRegistered);
        QVERIFY(!login.isEnabled());

        login.setEnabled(true);
        QVERIFY(login.isEnabled());
        QVERIFY(!login.lastError());
        QCOMPARE(LaunchAtLogin::status(), LaunchAtLogin::Status::enabled);
        QFile entry(LaunchAtLogin::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("Type=Application\n"));
        // Two escapes are stacked: quoting for Exec puts a backslash before each inner double
        // quote and the dollar sign, and the entry's string format doubles it. The file therefore
        // holds two backslashes before each.
        QVERIFY(text.contains("Exec=\"" + m_env.root().toUtf8() + "/bin/My \\\\\"Quill\\\\\" \\\\$app\"\n"));

        login.setEnabled(false);
        QVERIFY(!login.isEnabled());
        QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));
        LaunchAtLogin::setExecutable({});
    }

    void statesFromTheEntry()
    {
        LaunchAtLogin::setExecutable(m_env.path(QStringLiteral("missing")));
        LaunchAtLogin login;
        login.setEnabled(true);
        // A missing program gives notFound rather than notRegistered, and isEnabled() stays false
        // although setEnabled(true) was called.
        QCOMPARE(LaunchAtLogin::status(), LaunchAtLogin::Status::notFound);
        QVERIFY(!login.isEnabled());
        QVERIFY(test::writeFile(LaunchAtLogin::entryPath(), "[Desktop Entry]\nType=Application\nHidden=true\n"));
        // Hidden=true switches an autostart entry off without deleting it. This state wins even
        // though the program is still missing.
        QCOMPARE(LaunchAtLogin::status(), LaunchAtLogin::Status::requiresApproval);
        login.setEnabled(false);
        LaunchAtLogin::setExecutable({});
    }

    void failureKeepsError()
    {
        // The autostart folder is a file: the entry cannot be written.
        QDir(m_env.path(QStringLiteral("config/autostart"))).removeRecursively();
        QVERIFY(test::writeFile(m_env.path(QStringLiteral("config/autostart")), "x"));
        LaunchAtLogin login;
        login.setEnabled(true);
        QVERIFY(login.lastError());
        QVERIFY(!login.isEnabled());
        // With this file left in the folder's place, later tests in the same environment could not
        // write an entry.
        QFile::remove(m_env.path(QStringLiteral("config/autostart")));
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Chưa đăng ký";
        QTest::newRow("1") << 1 << "Đang bật";
        QTest::newRow("2") << 2 << "Cần bật trong cài đặt ▸ Ứng dụng khởi động cùng phiên";
        QTest::newRow("3") << 3 << "Không tìm thấy app (hãy chạy bản đã cài trong thư mục cài đặt)";
        // 7 lies outside the four states and gets the fallback text.
        QTest::newRow("other") << 7 << "Không xác định";
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QTEST(LaunchAtLogin::statusText(LaunchAtLogin::Status(status)), "text");
    }
};

QTEST_MAIN(LaunchAtLoginTest)
#include "tst_LaunchAtLogin.moc"
