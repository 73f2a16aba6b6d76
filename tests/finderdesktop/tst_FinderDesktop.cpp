#include "AppSettings.h"
#include "AtspiElements.h"
#include "BrisknavState.h"
#include "DefaultsStore.h"
#include "DesktopSession.h"
#include "FinderListing.h"
#include "PlatformDesktop.h"
#include "SessionPermissions.h"
#include "TestEnvironment.h"
#include "ThunarFileManager.h"

#include <QDir>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

// Dialog navigation against real programs in a headless session: the file manager's windows are
// listed from its tree, a GTK chooser (zenity) is tracked when in front, and navigating moves it
// to the folder a Thunar window shows; a Save chooser keeps the name typed in it.
class FinderDesktopTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;
    std::unique_ptr<PlatformDesktop> m_desktop;
    std::unique_ptr<AtspiElements> m_elements;
    std::unique_ptr<ThunarFileManager> m_thunar;
    std::unique_ptr<SessionPermissions> m_permissions;

    QString home(const QString &relative) const { return QDir(m_session->home()).filePath(relative); }

    std::optional<FinderEntry> listedEntry(const QString &path)
    {
        FinderListing listing(m_thunar.get());
        std::optional<FinderListOutcome> answer;
        listing.list([&](const FinderListOutcome &outcome) { answer = outcome; });
        if (!test::waitUntil([&] { return answer.has_value(); }) || !*answer)
            return std::nullopt;
        for (const FinderEntry &entry : (*answer)->entries)
            if (entry.path == path)
                return entry;
        return std::nullopt;
    }

    // Ticks until the controller tracks a dialog of `pid`.
    bool tracks(BrisknavState &state, qint64 pid)
    {
        return test::waitUntil([&] {
            state.tick();
            state.drainDetection();
            QCoreApplication::sendPostedEvents();
            return state.activeDialog() && state.activeDialog()->pid == pid;
        });
    }

    bool navigate(BrisknavState &state, const FinderEntry &entry)
    {
        state.switchDialog(entry);
        return test::waitUntil([&] {
            state.navigator().drain();
            QCoreApplication::sendPostedEvents();
            return !state.isNavigating();
        });
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        for (const char *file : {"A/a.txt", "C/c.txt", "D/d.txt"})
            QVERIFY(test::writeFile(home(QString::fromLatin1(file)), "x"));
        QVERIFY(m_session->useThunarListView());
        m_desktop = PlatformDesktop::installX11();
        QVERIFY(m_desktop->isX11());
        m_elements = std::make_unique<AtspiElements>();
        m_thunar = std::make_unique<ThunarFileManager>(*m_elements);
        m_permissions = std::make_unique<SessionPermissions>(*m_elements, [] { return QStringList(); });
        setDesktopElements(m_elements.get());
        setDesktopPermissions(m_permissions.get());
        QVERIFY(m_permissions->accessibilityTrusted());
    }
    void cleanupTestCase()
    {
        setDesktopPermissions(nullptr);
        setDesktopElements(nullptr);
        m_desktop.reset();
        m_session.reset();
    }

    void chooserMovesToTheFolderThunarShows()
    {
        const qint64 thunar = m_session->start(QStringLiteral("thunar"), {home(QStringLiteral("C"))});
        std::optional<FinderEntry> entry;
        QVERIFY2(test::waitUntil([&] { return (entry = listedEntry(home(QStringLiteral("C")))).has_value(); }),
                 qPrintable(m_session->log(thunar)));
        QCOMPARE(entry->name, QStringLiteral("C"));
        QVERIFY(entry->frame);

        const qint64 zenity = m_session->start(QStringLiteral("zenity"), {QStringLiteral("--file-selection")});
        DefaultsStore store(home(QStringLiteral("config/defaults.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        QCOMPARE(state.activeDialog()->dialog.kind, FileDialog::Kind::gtk);
        QVERIFY(state.dialogFrame());

        QVERIFY(navigate(state, *entry));
        QCOMPARE(state.lastMessage(), QStringLiteral("Đã chuyển %1 tới: %2").arg(state.dialogAppName(), entry->path));
        QCOMPARE(fileDialogFolder(state.activeDialog()->dialog), std::optional<QString>(QStringLiteral("C")));
        m_session->end(zenity);
        m_session->end(thunar);
    }

    void saveChooserKeepsItsName()
    {
        const qint64 zenity
            = m_session->start(QStringLiteral("zenity"),
                               {QStringLiteral("--file-selection"), QStringLiteral("--save"),
                                QStringLiteral("--filename=%1").arg(home(QStringLiteral("A/report.txt")))});
        DefaultsStore store(home(QStringLiteral("config/save.plist")));
        AppSettings settings(store);
        BrisknavState state(settings);
        QVERIFY2(tracks(state, zenity), qPrintable(m_session->log(zenity)));
        FinderEntry entry;
        entry.index = 1;
        entry.name = QStringLiteral("D");
        entry.path = home(QStringLiteral("D"));
        QVERIFY(navigate(state, entry));
        QCOMPARE(fileDialogFolder(state.activeDialog()->dialog), std::optional<QString>(QStringLiteral("D")));
        const FileDialog &dialog = state.activeDialog()->dialog;
        QStringList texts;
        axFind(dialog.window, [&](const AXElementRef &e) {
            if (axString(e, ax::roleName) == QStringLiteral("text") && axBool(e, ax::showing).value_or(false))
                texts << axString(e, ax::value).value_or(QStringLiteral("?"));
            return false;
        });
        QVERIFY2(texts.contains(QStringLiteral("report.txt")), qPrintable(texts.join(QLatin1Char('|'))));
        m_session->end(zenity);
    }
};

QTEST_GUILESS_MAIN(FinderDesktopTest)
#include "tst_FinderDesktop.moc"
