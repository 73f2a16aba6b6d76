#include "DesktopSession.h"
#include "FileReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace qb;

// Revealing several files in Thunar, as the shelf's "Hiện trong trình quản lý file" does: each
// folder is shown once, never one Thunar window per file.
class FileRevealDesktopTest : public QObject
{
    Q_OBJECT
    test::DesktopSession m_session;

private slots:
    void initTestCase() { QVERIFY2(m_session.isReady(), qPrintable(m_session.error())); }

    void eachFolderOnce()
    {
        const qint64 thunar = m_session.start(QStringLiteral("thunar"), {QStringLiteral("--daemon")});
        QVERIFY(thunar > 0);
        QVERIFY2(test::waitUntil([] {
                     return QDBusConnection::sessionBus()
                         .interface()
                         ->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))
                         .value();
                 }),
                 qPrintable(m_session.log(thunar)));
        QList<QUrl> files;
        for (const QString &name : {QStringLiteral("A/one.txt"), QStringLiteral("B/four.txt"),
                                    QStringLiteral("A/two.txt"), QStringLiteral("A/three.txt")}) {
            const QString path = m_session.home() + QLatin1Char('/') + name;
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            files << QUrl::fromLocalFile(path);
        }
        revealFiles(files);
        QVERIFY2(test::waitUntil([&] { return m_session.shownWindows(thunar).size() >= 2; }),
                 qPrintable(m_session.log(thunar)));
        QTest::qWait(1500); // a window for each further file would show meanwhile
        QCOMPARE(m_session.shownWindows(thunar).size(), 2);
        m_session.end(thunar);
    }
};

QTEST_GUILESS_MAIN(FileRevealDesktopTest)
#include "tst_FileRevealDesktop.moc"
