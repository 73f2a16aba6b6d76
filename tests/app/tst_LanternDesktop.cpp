/*
 * Runs the previewer's registration against real desktop tools in a private session and compares
 * what they answer before, during and after. A test drives LanternSettingsModel, lets the
 * background work finish with settle(), then reads the result from the model, from files in the
 * session's home, or from gio, xdg-mime and Thunar. One session serves all tests of the class, so
 * files, running programs and the language left by one test are there for the next.
 */
#include "BundleInfo.h"
#include "DesktopSession.h"
#include "LanternRegistration.h"
#include "LanternSettingsModel.h"
#include "Loc.h"
#include "WorkerPool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace qb;

namespace {

// The folder comes from the build, as a compile definition.
const QString kPlugIns = QStringLiteral(LANTERNGLASS_PLUGINS);

// Folders, archives, compressed files and disc images. Each type costs two processes in every call
// of openers(), so twelve types mean 24 runs each time.
const QStringList kTypes{QStringLiteral("inode/directory"),
                         QStringLiteral("application/zip"),
                         QStringLiteral("application/x-tar"),
                         QStringLiteral("application/x-compressed-tar"),
                         QStringLiteral("application/x-bzip-compressed-tar"),
                         QStringLiteral("application/x-xz-compressed-tar"),
                         QStringLiteral("application/x-7z-compressed"),
                         QStringLiteral("application/vnd.rar"),
                         QStringLiteral("application/gzip"),
                         QStringLiteral("application/x-bzip2"),
                         QStringLiteral("application/x-xz"),
                         QStringLiteral("application/x-cd-image")};

// A user's own choices, kept through everything the previewer does.
const QByteArray kUserMimeApps = "[Default Applications]\ntext/plain=mousepad.desktop\n\n"
                                 "[Added Associations]\napplication/zip=xarchiver.desktop;\n";

// Keeps a file that cannot be opened apart from an empty one: nullopt against an empty array. The
// before-and-after comparisons need this, because creating an empty file where there was none is
// also a change to the user's desktop.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Creates the missing folders and replaces what the file held. A folder that could not be made
// shows up as a failed open, and a short write also gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The order matters: the workers finish first, then the events they posted to this thread are
// delivered. The other way round, a result posted by a worker still running would stay in the
// queue and the model would show its old state.
void settle()
{
    waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// Switching the previewer on in a real session makes it an offered choice, never the program that
// opens folders or archives, and switching it off leaves the user's desktop as it was.
class LanternDesktopTest : public QObject
{
    Q_OBJECT
    test::DesktopSession m_session;

    // What the desktop answers for every type: GIO's default and list, and xdg-utils' default.
    QStringList openers() const
    {
        // Each answer carries its type and tool, so a failed comparison names the one that
        // changed.
        QStringList answers;
        for (const QString &type : kTypes) {
            const ProcessResult gio = m_session.run(QStringLiteral("gio"), {QStringLiteral("mime"), type});
            const ProcessResult xdg
                = m_session.run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
            answers << type + QStringLiteral(" gio: ") + QString::fromUtf8(gio.output).trimmed()
                    << type + QStringLiteral(" xdg-mime: ") + QString::fromUtf8(xdg.output).trimmed();
        }
        return answers;
    }
    // The user's choices and the desktop's type cache, as files (absent ones as absent).
    QList<std::optional<QByteArray>> desktopFiles() const
    {
        // Paths are taken from the session's home, so the files of whoever runs the test are not
        // read.
        const QString home = m_session.home();
        return {readFile(home + QStringLiteral("/.config/mimeapps.list")),
                readFile(home + QStringLiteral("/.local/share/applications/mimeinfo.cache")),
                readFile(home + QStringLiteral("/.local/share/applications/mimeapps.list"))};
    }

private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so they can count on a
    // ready session and a set plug-in folder.
    void initTestCase()
    {
        QVERIFY2(m_session.isReady(), qPrintable(m_session.error()));
        BundleInfo::setPlugInFolder(kPlugIns);
    }

    void onlyOfferedNeverTheOpener_data()
    {
        QTest::addColumn<bool>("userChoices");
        QTest::newRow("no choices of the user") << false;
        QTest::newRow("the user's own choices") << true;
    }
    void onlyOfferedNeverTheOpener()
    {
        QFETCH(bool, userChoices);
        const QString mimeApps = m_session.home() + QStringLiteral("/.config/mimeapps.list");
        // Each row starts without the file, whatever an earlier run of the test wrote.
        QFile::remove(mimeApps);
        if (userChoices)
            QVERIFY(writeFile(mimeApps, kUserMimeApps));
        // Taken after the user's choices are written, so that they are part of the state to be
        // kept.
        const QStringList before = openers();
        const auto filesBefore = desktopFiles();

        LanternSettingsModel model;
        model.refreshStatus();
        settle();
        // Stops the row before anything is registered if the status refresh found no extensions.
        QVERIFY(!model.extensions().isEmpty());
        model.setRegistered(true);
        settle();
        QVERIFY(model.isRegistered());
        // Registered, yet both tools give the same answers and the three files hold the same
        // bytes, or are still absent.
        QCOMPARE(openers(), before);
        QCOMPARE(desktopFiles(), filesBefore);

        // Thunar's action is there and starts the previewer on the chosen folder, as Thunar runs it.
        const QString actions = QString::fromUtf8(readFile(LanternRegistration::thunarActionsPath()).value_or(""));
        // Expects the command element right after the unique-id, with only white space between.
        // The command is captured up to the next "<", which cannot occur unescaped in XML text.
        const QRegularExpressionMatch command
            = QRegularExpression(QStringLiteral("<unique-id>%1</unique-id>\\s*<command>([^<]*)</command>")
                                     .arg(QLatin1String(LanternRegistration::kActionId)))
                  .match(actions);
        QVERIFY2(command.hasMatch(), qPrintable(actions));
        QString line = command.captured(1);
        // The ampersand is decoded last. A literal "&apos;" in a path is stored as "&amp;apos;";
        // decoding "&amp;" first would leave "&apos;", and the next step would wrongly make a
        // quote of it.
        line.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // The folder is put in as one quoted shell word, after the decoding, so nothing in its
        // name is taken for an XML entity.
        line.replace(QStringLiteral("%f"), LanternRegistration::shellQuoted(m_session.home()));
        // With exec the shell turns into the previewer and keeps its process id. Otherwise the id
        // would be the shell's, and both the wait for a window and the end of the process would
        // aim at the wrong one.
        const qint64 preview = m_session.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec ") + line});
        QVERIFY(preview > 0);
        QVERIFY2(test::waitUntil([&] { return m_session.hasWindow(preview); }), qPrintable(m_session.log(preview)));
        m_session.end(preview);

        model.setRegistered(false);
        settle();
        QVERIFY(!model.isRegistered());
        // The same snapshots serve again: switching off must lead back to the state before the
        // first switch.
        QCOMPARE(openers(), before);
        QCOMPARE(desktopFiles(), filesBefore);
        QVERIFY(!QFile::exists(LanternRegistration::desktopEntryPath()));
    }

    // With Thunar running in the session, switching the previewer on or refreshing it says
    // that Thunar has to restart to show the action (it reads its actions only when it starts);
    // with no Thunar, the refresh sends the user back to the file manager. Both languages.
    void runningThunarMustRestart_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("refreshed");
        QTest::addColumn<QString>("tryAgain");
        // The "refreshed" text ends in a space because the test joins it with the restart text.
        // The "try again" text stands alone and already holds its own first sentence.
        QTest::newRow("vi") << int(AppLanguage::vi)
                            << "Thunar đang chạy chỉ thấy mục “Xem trước bằng Lanternglass” sau khi khởi động lại: "
                               "đóng mọi cửa sổ Thunar (hoặc chạy “thunar -q”) rồi mở lại."
                            << "Đã làm mới Lanternglass. "
                            << "Đã làm mới Lanternglass. Hãy thử lại trong trình quản lý file.";
        QTest::newRow("en") << int(AppLanguage::en)
                            << "A running Thunar shows “Preview with Lanternglass” only after it restarts: close "
                               "every Thunar window (or run “thunar -q”) and open it again."
                            << "Lanternglass refreshed. "
                            << "Lanternglass refreshed. Try again in the file manager.";
    }
    void runningThunarMustRestart()
    {
        QFETCH(int, language);
        QFETCH(QString, restart);
        QFETCH(QString, refreshed);
        QFETCH(QString, tryAgain);
        Loc::shared().setLanguage(AppLanguage(language));
        LanternSettingsModel model;
        model.refreshStatus();
        settle();
        model.resetRegistration();
        // Read without settle(): the message has to be there when resetRegistration() returns. No
        // Thunar runs at this point, so it is the plain hint.
        QCOMPARE(model.message(), std::optional<QString>(tryAgain));

        // As a daemon Thunar opens no window to wait for; its name on the session bus tells that
        // it is up.
        const qint64 thunar = m_session.start(QStringLiteral("thunar"), {QStringLiteral("--daemon")});
        QVERIFY(thunar > 0);
        // Asks over the test's own session bus connection, so this has to be the same bus the
        // started Thunar registers on.
        const auto thunarOnTheBus = [] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.xfce.Thunar")).value();
        };
        QVERIFY2(test::waitUntil(thunarOnTheBus), qPrintable(m_session.log(thunar)));
        model.setRegistered(true);
        settle();
        QCOMPARE(model.message(), std::optional<QString>(restart));
        model.resetRegistration();
        // The refresh now reports both parts: first that it was done, then that the running Thunar
        // needs a restart.
        QCOMPARE(model.message(), std::optional<QString>(refreshed + restart));
        m_session.end(thunar);
        // Waits for the name to go, not just for the request to end. The next row expects the
        // message for a session without Thunar, and a name still on the bus would change it.
        QVERIFY(test::waitUntil([&] { return !thunarOnTheBus(); }));
        model.setRegistered(false);
        settle();
        // The language is shared by the process; without this the "en" row would leave it set for
        // the next test.
        Loc::shared().setLanguage(AppLanguage::vi);
    }

    // An entry an earlier registration had listed under types is taken out of the desktop's type
    // cache when the previewer is switched off.
    void earlierTypeListingLeavesTheCache()
    {
        const QString folder = QFileInfo(LanternRegistration::desktopEntryPath()).absolutePath();
        // Written by hand, with the MimeType line that puts an entry into the type cache. Its
        // command, true, does nothing if it is ever run.
        QVERIFY(writeFile(LanternRegistration::desktopEntryPath(),
                          "[Desktop Entry]\nType=Application\nName=Lanternglass\nExec=true %f\n"
                          "MimeType=inode/directory;application/zip;\n"));
        const ProcessResult built
            = m_session.run(QStringLiteral("update-desktop-database"), {folder});
        QVERIFY(built.succeeded());
        // Proves that the entry got into the cache. Without this the check after switching off
        // would pass even if nothing had been removed.
        QVERIFY(readFile(folder + QStringLiteral("/mimeinfo.cache")).value_or("").contains("quillbrook-lanternglass"));

        LanternSettingsModel model;
        model.refreshStatus();
        settle();
        // This model never switched the previewer on; it has to clean up from what is on disk.
        model.setRegistered(false);
        settle();
        QVERIFY(!readFile(folder + QStringLiteral("/mimeinfo.cache")).value_or("").contains("quillbrook-lanternglass"));
        // The file alone is not the whole proof: gio must no longer offer the entry for folders
        // either.
        const ProcessResult gio
            = m_session.run(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("inode/directory")});
        QVERIFY2(!gio.output.contains("quillbrook-lanternglass"), gio.output.constData());
        QFile::remove(folder + QStringLiteral("/mimeinfo.cache"));
    }
};

// The macro constructs the application before the test object, so it already exists when m_session
// is made.
QTEST_MAIN(LanternDesktopTest)
#include "tst_LanternDesktop.moc"
