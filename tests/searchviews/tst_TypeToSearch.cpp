#include "AtspiElements.h"
#include "DesktopSession.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QRect>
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
                  })
        != nullptr;
}

} // namespace

// The program and Thunar in a headless desktop: letters typed in Thunar's folder view open the
// quick-search panel, letters typed into Thunar's location bar stay Thunar's.
class TypeToSearchTest : public QObject
{
    Q_OBJECT
private slots:
    void typingInThunarOpensPanel()
    {
        test::DesktopSession session;
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 app = session.start(QStringLiteral(QB_PROGRAM));
        QVERIFY(app > 0);
        const auto panel = [&]() -> std::optional<QRect> {
            for (const QRect &frame : session.shownWindows(app)) {
                if (frame.width() >= 520 && frame.height() >= 340)
                    return frame;
            }
            return std::nullopt;
        };
        const auto key = [&](const QString &keys) {
            // One argument per key: xdotool refuses "b c" as one key name.
            const ProcessResult typed
                = session.run(QStringLiteral("xdotool"),
                              QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
                                  + keys.split(QLatin1Char(' ')));
            QVERIFY2(typed.succeeded(), typed.output.constData());
        };
        QVERIFY2(test::waitUntil([&] { return !session.shownWindows(app).isEmpty(); }, 30s),
                 qPrintable(session.log(app)));

        QDir(session.home()).mkpath(QStringLiteral("Docs"));
        const qint64 thunar = session.start(QStringLiteral("thunar"), {session.home()});
        QVERIFY(thunar > 0);
        QString window;
        QVERIFY(test::waitUntil([&] {
            window = QString::fromLatin1(session
                                             .run(QStringLiteral("xdotool"),
                                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--pid"), QString::number(thunar)})
                                             .output.split('\n')
                                             .value(0)
                                             .trimmed());
            return !window.isEmpty();
        }));
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

        // The tap takes Thunar's window once it sees it in front; until then a letter opens
        // Thunar's own type-ahead, which Escape closes again.
        QVERIFY2(test::waitUntil(
                     [&] {
                         key(QStringLiteral("a"));
                         if (test::waitUntil([&] { return panel().has_value(); }, 1s))
                             return true;
                         key(QStringLiteral("Escape"));
                         return false;
                     },
                     30s),
                 qPrintable(session.log(app)));
        key(QStringLiteral("b c"));
        AtspiElements elements;
        // The panel's field: a late first letter may have been typed twice while the loop retried.
        QVERIFY2(test::waitUntil([&] { return fieldEndsWith(elements, app, QStringLiteral("abc")); }, 10s),
                 qPrintable(QStringLiteral("the panel's focus: %1; Thunar's focus: %2")
                                .arg(focusedDescription(elements, app), focusedDescription(elements, thunar))));
        // Thunar kept the keyboard and its window stays in front.
        const ProcessResult active = session.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        QCOMPARE(QString::fromLatin1(active.output.trimmed()), window);
        key(QStringLiteral("Escape")); // taken from Thunar: hides the panel
        QVERIFY2(test::waitUntil([&] { return !panel().has_value(); }, 20s), qPrintable(session.log(app)));

        // The location bar is a text field: what is typed there stays Thunar's.
        key(QStringLiteral("ctrl+l"));
        key(QStringLiteral("x y z"));
        QVERIFY2(test::waitUntil([&] { return fieldEndsWith(elements, thunar, QStringLiteral("xyz")); }, 10s),
                 qPrintable(QStringLiteral("Thunar's focus: %1; panel shown: %2\n%3")
                                .arg(focusedDescription(elements, thunar))
                                .arg(panel().has_value())
                                .arg(session.log(app))));
        QVERIFY(!panel().has_value());
        session.end(thunar);
        session.end(app);
    }
};

QTEST_GUILESS_MAIN(TypeToSearchTest)
#include "tst_TypeToSearch.moc"
