// libatspi (glib) comes before Qt: glib names struct members "signals", a Qt keyword.
#include <atspi/atspi.h>

#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"

#include <QTest>

using namespace qb;
using namespace std::chrono_literals;

namespace {

// Every name and text of the program's windows, read through its interface tree as a screen
// reader does; none while it is not on the accessibility bus.
QStringList shownTexts(AtspiElements &elements)
{
    QStringList texts;
    const AXElementRef program = elements.applicationNamed(QStringLiteral("quillbrook"), 2s);
    if (!program)
        return texts;
    axFind(
        program,
        [&](const AXElementRef &element) {
            for (const QString &attribute : {ax::title, ax::value}) {
                const std::optional<QString> text = axString(element, attribute);
                if (text && !text->isEmpty())
                    texts << *text;
            }
            return false;
        },
        40, 4000);
    return texts;
}

} // namespace

// The program in a Wayland session (weston with Xwayland), both ways it can run there. With no
// tray host it opens its settings window on the General pane. On Xwayland its X11 back end sees
// only X11 programs, natively it sees none: no tile claims a feature reads the programs in front.
class WaylandSessionTest : public QObject
{
    Q_OBJECT
private slots:
    // One session per process (libatspi keeps its first bus): each runs in a process of its own.
    void onXwayland() { generalPaneClaimsOnlyWhatRuns({}, QStringLiteral("Chỉ với chương trình X11")); }
    void onWayland()
    {
        generalPaneClaimsOnlyWhatRuns({QStringLiteral("QT_QPA_PLATFORM=wayland")}, QStringLiteral("Cần phiên X11"));
    }

private:
    void generalPaneClaimsOnlyWhatRuns(QStringList environment, const QString &reach)
    {
        test::DesktopSession session(test::DesktopSession::Kind::wayland);
        QVERIFY2(session.isReady(), qPrintable(session.error()));
        const qint64 app = session.start(QStringLiteral("env"), environment << QStringLiteral(QB_PROGRAM));
        QVERIFY(app > 0);
        AtspiElements elements;
        QStringList texts;
        const bool shown = test::waitUntil(
            [&] {
                texts = shownTexts(elements);
                return texts.contains(reach);
            },
            90s);
        QVERIFY2(shown, qPrintable(texts.join(QLatin1Char('|')) + QLatin1Char('\n') + session.log(app)));
        const QStringList claims{
            QStringLiteral("Preview Dock + Alt+Tab đang bật"), QStringLiteral("Preview Dock đang bật"),
            QStringLiteral("Alt+Tab đang bật"), QStringLiteral("Lắc chuột khi kéo file để mở kệ"),
            QStringLiteral("Giữ Shift hoặc Alt khi kéo file"), QStringLiteral("Thiếu quyền Trợ năng")};
        for (const QString &claim : claims)
            QVERIFY2(!texts.contains(claim), qPrintable(claim + QLatin1String(" in ") + texts.join(QLatin1Char('|'))));
        QVERIFY(session.isRunning(app));
        session.end(app);
    }
};

QTEST_GUILESS_MAIN(WaylandSessionTest)
#include "tst_WaylandSession.moc"
