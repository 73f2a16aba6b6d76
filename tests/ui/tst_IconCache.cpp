/*
 * Checks how icons are shared between paths: first the key that iconCacheKey() derives from a path
 * and two flags, then an IconCache that hands out one pixmap for requests with equal keys and
 * stops growing at a count limit. The last test asks for the icon of one exact folder, so it makes
 * that folder on disk inside the test environment first.
 */
#include "IconCache.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace qb;

class IconCacheTest : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("key");
        QTest::newRow("folder") << "/a/Photos" << true << false << "dir:";
        // The folder's name plays no part unless exact is set: /a/Tool.app gives dir: here and
        // path:/a/Tool.app in the next row.
        QTest::newRow("folder named .app") << "/a/Tool.app" << true << false << "dir:";
        QTest::newRow("folder named .app, exact") << "/a/Tool.app" << true << true << "path:/a/Tool.app";
        QTest::newRow("file named .app") << "/a/Tool.app" << false << false << "path:/a/Tool.app";
        QTest::newRow("exact file") << "/a/b.txt" << false << true << "path:/a/b.txt";
        QTest::newRow("upper-case extension") << "/a/IMG.JPG" << false << false << "ext:jpg";
        QTest::newRow("no extension") << "/a/Makefile" << false << false << "ext:";
        // The dot belongs to the folder a.b, so readme has no extension and shares the key ext:
        // with Makefile.
        QTest::newRow("dot in folder only") << "/a.b/readme" << false << false << "ext:";
        QTest::newRow("unknown extension") << "/a/x.qqzz" << false << false << "ext:qqzz";
    }
    void keys()
    {
        QFETCH(QString, path);
        QFETCH(bool, directory);
        QFETCH(bool, exact);
        QTEST(iconCacheKey(path, directory, exact), "key");
    }

    void sharesAndBounds()
    {
        IconCache cache;
        const QPixmap a = cache.icon(QStringLiteral("/x/one"), true, false);
        const QPixmap b = cache.icon(QStringLiteral("/y/two"), true, false);
        // Both folders map to dir:. Equal cacheKey values prove that the second call got the very
        // pixmap of the first, which equal pixels would not.
        QCOMPARE(a.cacheKey(), b.cacheKey());
        QCOMPARE(a.deviceIndependentSize(), QSizeF(32, 32));
        const QPixmap jpg = cache.icon(QStringLiteral("/x/a.JPG"), false, false);
        QCOMPARE(cache.icon(QStringLiteral("/y/b.jpg"), false, false).cacheKey(), jpg.cacheKey());
        QVERIFY(cache.contains(QStringLiteral("ext:jpg")));
        QVERIFY(!cache.icon(QStringLiteral("/x/a.qqzz"), false, false).isNull());
        // The extensions e0 to e199 give 200 different keys, so the count has to stop at the
        // limit.
        for (int i = 0; i < 200; ++i)
            cache.icon(QStringLiteral("/x/f.e%1").arg(i), false, false);
        QCOMPARE(cache.count(), IconCache::kCountLimit);
        cache.removeAll();
        QCOMPARE(cache.count(), 0);
        // The variable a still holds the old pixmap, so a different key means that the folder icon
        // was made anew.
        QVERIFY(cache.icon(QStringLiteral("/z/three"), true, false).cacheKey() != a.cacheKey());
    }

    void ownIconIs32()
    {
        IconCache cache;
        const QString folder = m_env.path(QStringLiteral("Tool.app"));
        QDir().mkpath(folder);
        const QPixmap own = cache.icon(folder, true, true);
        QCOMPARE(own.deviceIndependentSize(), QSizeF(32, 32));
        QVERIFY(cache.contains(QStringLiteral("path:") + folder));
    }
};

QTEST_MAIN(IconCacheTest)
#include "tst_IconCache.moc"
