#include "SessionKind.h"

#include <QTest>

using namespace qb;

Q_DECLARE_METATYPE(qb::SessionKind)

// A Wayland session is told apart from an X11 one whichever platform Qt picked: on Xwayland the
// X11 back end runs but reaches only the X11 programs.
class SessionKindTest : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<SessionKind>("kind");
        QTest::newRow("X11") << "xcb" << QByteArray() << QByteArray("x11") << SessionKind::x11;
        QTest::newRow("X11, type unknown") << "xcb" << QByteArray() << QByteArray() << SessionKind::x11;
        QTest::newRow("Xwayland") << "xcb" << QByteArray("wayland-0") << QByteArray("wayland") << SessionKind::xwayland;
        // A login manager that sets no session type, or a compositor started by hand.
        QTest::newRow("Xwayland, display alone") << "xcb" << QByteArray("wayland-1") << QByteArray()
                                                 << SessionKind::xwayland;
        QTest::newRow("Xwayland, type alone") << "xcb" << QByteArray() << QByteArray("wayland") << SessionKind::xwayland;
        QTest::newRow("Wayland") << "wayland" << QByteArray("wayland-0") << QByteArray("wayland") << SessionKind::wayland;
        QTest::newRow("Wayland with EGL") << "wayland-egl" << QByteArray("wayland-0") << QByteArray()
                                          << SessionKind::wayland;
        QTest::newRow("offscreen") << "offscreen" << QByteArray("wayland-0") << QByteArray("wayland")
                                   << SessionKind::other;
    }
    void kinds()
    {
        QFETCH(QString, platform);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, sessionType);
        QTEST(sessionKindOf(platform, waylandDisplay, sessionType), "kind");
    }
};

QTEST_GUILESS_MAIN(SessionKindTest)
#include "tst_SessionKind.moc"
