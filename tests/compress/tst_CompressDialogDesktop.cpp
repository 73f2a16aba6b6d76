#include "CompressDialogHost.h"
#include "CompressDialogModel.h"
#include "CompressFixture.h"
#include "DesktopSession.h"

#include <QApplication>
#include <QTest>

using namespace qb;

namespace {

// The property as xprop prints it, "" when it is not set.
QString windowProperty(const test::DesktopSession &session, WId window, const QString &name)
{
    const ProcessResult xprop = session.run(QStringLiteral("xprop"),
                                            {QStringLiteral("-id"), QString::number(window), name});
    return QString::fromUtf8(xprop.output).trimmed();
}

} // namespace

// The compression dialog is a fixed-size dialog to the window manager: openbox offers neither
// maximising nor resizing it and draws no minimise or maximise button on its title bar.
class CompressDialogDesktopTest : public QObject
{
    Q_OBJECT
    test::DesktopSession &m_session;

public:
    explicit CompressDialogDesktopTest(test::DesktopSession &session)
        : m_session(session)
    { }

private slots:
    void initTestCase() { QVERIFY2(m_session.isReady(), qPrintable(m_session.error())); }

    void onlyCloseIsOffered()
    {
        test::CompressFixture fixture;
        QVERIFY(test::writeFile(fixture.path(QStringLiteral("a.txt")), "x"));
        CompressDialogModel model({fixture.path(QStringLiteral("a.txt"))}, std::nullopt, fixture.settings(),
                                  fixture.engines());
        CompressDialogHost dialog(model, fixture.engines(), {[] { }, [] { }, [] { }});
        dialog.present();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const WId window = dialog.winId();
        // openbox writes what it allows once it manages the window.
        QString allowed;
        QVERIFY(QTest::qWaitFor([&] {
            allowed = windowProperty(m_session, window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
            return allowed.contains(QLatin1String("_NET_WM_ACTION_CLOSE"));
        }, 10000));
        QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_MOVE")), qPrintable(allowed));
        for (const char *refused :
             {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!allowed.contains(QLatin1String(refused)), qPrintable(allowed));

        // The buttons openbox draws come from the Motif hints' decorations (flags, functions,
        // decorations, …): a title, a border and the close menu, never "all", nor the minimise
        // and maximise buttons.
        const QString motif = windowProperty(m_session, window, QStringLiteral("_MOTIF_WM_HINTS"));
        const QStringList fields = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QVERIFY2(fields.size() >= 3, qPrintable(motif));
        bool read = false;
        const uint decorations = fields[2].trimmed().toUInt(&read, 0);
        QVERIFY2(read, qPrintable(motif));
        constexpr uint all = 0x1, minimise = 0x20, maximise = 0x40;
        QVERIFY2(!(decorations & (all | minimise | maximise)), qPrintable(motif));

        // The size hints of a fixed window: the smallest and the largest size are its size.
        const QString hints = windowProperty(m_session, window, QStringLiteral("WM_NORMAL_HINTS"));
        const QString size = QStringLiteral("%1 by %2").arg(dialog.width()).arg(dialog.height());
        QVERIFY2(hints.contains(QStringLiteral("minimum size: ") + size), qPrintable(hints));
        QVERIFY2(hints.contains(QStringLiteral("maximum size: ") + size), qPrintable(hints));
    }
};

int main(int argc, char *argv[])
{
    // The dialog lives on the session's X server: the session starts before the application
    // connects, and ends after it.
    test::DesktopSession session;
    if (session.isReady())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    CompressDialogDesktopTest test(session);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CompressDialogDesktop.moc"
