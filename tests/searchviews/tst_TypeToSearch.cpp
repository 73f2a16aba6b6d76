#include "AtspiElements.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QRect>
#include <QScopeGuard>
#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// The role and text of the program's focused element, for failure messages.
QString focusedDescription(AtspiElements &elements, qint64 pid)
{
    const AXElementRef focused = axElement(elements.application(pid, 500ms), ax::focusedElement).value_or(nullptr);
    return axString(focused, ax::role).value_or(QStringLiteral("none")) + QStringLiteral(": ")
        + axString(focused, ax::value).value_or(QString());
}

// Whether a text field of the program ends with `text`.
bool fieldEndsWith(AtspiElements &elements, qint64 pid, const QString &text)
{
    return axFind(elements.application(pid, 500ms),
                  [&](const AXElementRef &element) {
                      return axString(element, ax::role) == QStringLiteral("AXTextField")
                          && axString(element, ax::value).value_or(QString()).endsWith(text);
                  },
                  24, 1500) // GTK 4 nests its fields deeper than GTK 3 and Qt do
        != nullptr;
}

} // namespace

// The program and each file manager in a headless desktop: letters typed in the file manager's
// folder view open the quick-search panel, letters typed into its location bar stay its own.
class TypeToSearchTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::DesktopSession> m_session;
    qint64 m_app = 0;

    std::optional<QRect> panel() const
    {
        for (const QRect &frame : m_session->shownWindows(m_app)) {
            if (frame.width() >= 520 && frame.height() >= 340)
                return frame;
        }
        return std::nullopt;
    }

    void key(const QString &keys)
    {
        // One argument per key: xdotool refuses "b c" as one key name.
        const ProcessResult typed
            = m_session->run(QStringLiteral("xdotool"),
                             QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
                                 + keys.split(QLatin1Char(' ')));
        QVERIFY2(typed.succeeded(), typed.output.constData());
    }

private slots:
    void initTestCase()
    {
        m_session = std::make_unique<test::DesktopSession>();
        QVERIFY2(m_session->isReady(), qPrintable(m_session->error()));
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QVERIFY2(m_session->useListView(fileManager), qPrintable(fileManager.name));
        QDir(m_session->home()).mkpath(QStringLiteral("Docs"));
        m_app = m_session->start(QStringLiteral(QB_PROGRAM));
        QVERIFY(m_app > 0);
        QVERIFY2(test::waitUntil([&] { return !m_session->shownWindows(m_app).isEmpty(); }, 30s),
                 qPrintable(m_session->log(m_app)));
    }
    void cleanupTestCase()
    {
        if (m_session && m_app > 0)
            m_session->end(m_app);
        m_session.reset();
    }

    void typingInTheFileManagerOpensPanel_data()
    {
        QTest::addColumn<test::SessionFileManager>("fileManager");
        for (const test::SessionFileManager &fileManager : test::sessionFileManagers())
            QTest::newRow(qPrintable(fileManager.name)) << fileManager;
    }
    void typingInTheFileManagerOpensPanel()
    {
        QFETCH(test::SessionFileManager, fileManager);
        test::DesktopSession &session = *m_session;
        const qint64 thunar = session.startFileManager(fileManager, session.home());
        QVERIFY(thunar > 0);
        const auto endFileManager = qScopeGuard([&] { session.end(thunar); });
        QString window;
        QVERIFY(test::waitUntil([&] {
            // The output may carry an X error about a window that went while it was searched.
            const QByteArray found = session
                                         .run(QStringLiteral("xdotool"),
                                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(thunar)})
                                         .output;
            window.clear();
            for (const QByteArray &line : found.split('\n')) {
                bool number = false;
                line.trimmed().toULongLong(&number);
                if (number && window.isEmpty())
                    window = QString::fromLatin1(line.trimmed());
            }
            return !window.isEmpty();
        }));
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

        // The tap takes the file manager's window once it sees it in front; until then a letter
        // opens the file manager's own type-ahead, which Escape closes again.
        QVERIFY2(test::waitUntil(
                     [&] {
                         key(QStringLiteral("a"));
                         if (test::waitUntil([&] { return panel().has_value(); }, 1s))
                             return true;
                         key(QStringLiteral("Escape"));
                         return false;
                     },
                     30s),
                 qPrintable(session.log(m_app)));
        key(QStringLiteral("b c"));
        AtspiElements elements;
        // The panel's field: a late first letter may have been typed twice while the loop retried.
        QVERIFY2(test::waitUntil([&] { return fieldEndsWith(elements, m_app, QStringLiteral("abc")); }, 10s),
                 qPrintable(QStringLiteral("the panel's focus: %1; the file manager's focus: %2")
                                .arg(focusedDescription(elements, m_app), focusedDescription(elements, thunar))));
        // The file manager kept the keyboard and its window stays in front.
        const ProcessResult active = session.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        QCOMPARE(QString::fromLatin1(active.output.trimmed()), window);
        key(QStringLiteral("Escape")); // taken from the file manager: hides the panel
        QVERIFY2(test::waitUntil([&] { return !panel().has_value(); }, 20s), qPrintable(session.log(m_app)));

        // The location bar is a text field: what is typed there stays the file manager's.
        key(QStringLiteral("ctrl+l"));
        key(QStringLiteral("x y z"));
        QVERIFY2(test::waitUntil([&] { return fieldEndsWith(elements, thunar, QStringLiteral("xyz")); }, 10s),
                 qPrintable(QStringLiteral("the file manager's focus: %1; panel shown: %2\n%3")
                                .arg(focusedDescription(elements, thunar))
                                .arg(panel().has_value())
                                .arg(session.log(m_app))));
        QVERIFY(!panel().has_value());
    }
};

QTEST_GUILESS_MAIN(TypeToSearchTest)
#include "tst_TypeToSearch.moc"
