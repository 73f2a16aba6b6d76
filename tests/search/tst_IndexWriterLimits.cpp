#include "IndexDatabase.h"
#include "IndexScanner.h"
#include "SearchKey.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

using namespace qb;

// The index writer's bounds at their real size: how many waiting entries join one transaction,
// and how long the log grows before a commit folds it back.
namespace {

// A name no other shares three characters in a row with, past its number: searching for the
// tag finds its row alone, and quickly, among tens of thousands.
QString tagOf(int serial)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(serial), QCryptographicHash::Sha1).toHex().left(10));
}

QString nameOf(int serial)
{
    return QStringLiteral("ghi chú %1 %2.txt").arg(serial, 6, 10, QLatin1Char('0')).arg(tagOf(serial));
}

bool writeNumberedFiles(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + nameOf(i));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The serials whose row a search for their tag does not bring up.
QList<int> unfound(IndexDatabase &db, const QString &folder, int count)
{
    QList<int> missing;
    for (int i = 0; i < count; ++i) {
        const QList<IndexDatabase::Hit> hits = db.search(tagOf(i), 2);
        if (hits.size() != 1 || hits[0].path != folder + QLatin1Char('/') + nameOf(i))
            missing << i;
    }
    return missing;
}

// Frames in a log that has not been started over yet: a header, then each page with its own.
qint64 logPages(const QString &dbFile, qint64 pageSize)
{
    const qint64 size = QFileInfo(dbFile + QLatin1String("-wal")).size();
    return size <= 32 ? 0 : (size - 32) / (pageSize + 24);
}

qint64 pageSizeOf(const QString &dbFile)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    qint64 size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size;", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        size = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return size;
}

} // namespace

class IndexWriterLimitsTest : public QObject
{
    Q_OBJECT
private slots:
    void waitingBatchesJoinOneTransactionUpToTheBound_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<qsizetype>>("transactions");
        constexpr qsizetype batch = IndexScanner::kBatchSize;
        constexpr qsizetype bound = IndexScanner::kMaxTransaction;
        // The first batch is written alone while the rest of the folder is read and waits.
        QTest::newRow("one entry under the bound waits") << int(batch + bound - 1)
                                                         << QList<qsizetype>{batch, bound - 1};
        QTest::newRow("one entry over goes next") << int(batch + bound + 1) << QList<qsizetype>{batch, bound, 1};
    }
    void waitingBatchesJoinOneTransactionUpToTheBound()
    {
        QFETCH(int, files);
        QFETCH(QList<qsizetype>, transactions);
        test::TestEnvironment env;
        const QString folder = env.path(QStringLiteral("cây lớn"));
        QVERIFY(writeNumberedFiles(folder, files));
        IndexDatabase db;
        const std::atomic<bool> cancelled{false};
        const ExcludedPaths excluded = ExcludedPaths::forRoots({folder}, db.filePath());
        IndexScanner scanner(db, excluded, cancelled);

        // The first transaction is held until the batches that fit behind it have been read
        // (progress is told after each full batch), so they all wait for the writer.
        QSemaphore firstWrite;
        QList<qsizetype> written;
        scanner.setWriteObserver([&](qsizetype entries) {
            if (written.isEmpty())
                firstWrite.tryAcquire(1, 120000);
            written << entries;
        });
        bool released = false;
        const IndexScanner::Result result = scanner.scan({folder}, 1, [&](qint64 processed) {
            if (!released && processed >= IndexScanner::kMaxTransaction) {
                released = true;
                firstWrite.release();
            }
        });

        QVERIFY(released);
        QCOMPARE(written, transactions);
        QVERIFY(result.writesOk());
        QCOMPARE(result.processed, qint64(files));
        QCOMPARE(db.count(), qint64(files));
        QCOMPARE(unfound(db, folder, files), QList<int>());
    }

    void logIsFoldedBackOnceItReachesTheBound()
    {
        test::TestEnvironment env;
        const QString folder = QStringLiteral("/nhật ký");
        auto db = std::make_unique<IndexDatabase>();
        const QString file = db->filePath();
        const qint64 pageSize = pageSizeOf(file);
        QVERIFY(pageSize > 0);
        const qint64 unfolded = QFileInfo(file).size();

        // Small transactions, as a sync of few changes writes them, until one folds the log.
        constexpr int kPerTransaction = 50;
        qint64 pagesBefore = 0;
        int rows = 0;
        while (QFileInfo(file).size() == unfolded) {
            QVERIFY2(rows < 2000000, "the log was never folded back");
            pagesBefore = logPages(file, pageSize);
            QList<IndexDatabase::Row> batch;
            for (int i = 0; i < kPerTransaction; ++i, ++rows) {
                const QString name = nameOf(rows);
                batch.append({folder + QLatin1Char('/') + name, name, foldSearchKey(name), folder, QStringLiteral("txt"),
                              false, 1.0});
            }
            QVERIFY(db->upsert(batch, 1));
        }
        // The commits before left the log growing up to just under the bound; the first to reach
        // it folded the log back.
        const qint64 pagesAfter = logPages(file, pageSize);
        const QByteArray pages = QByteArray::number(pagesBefore) + " then " + QByteArray::number(pagesAfter);
        QVERIFY2(pagesBefore < IndexDatabase::kLogFoldPages, pages.constData());
        QVERIFY2(pagesBefore >= IndexDatabase::kLogFoldPages * 9 / 10, pages.constData());
        QVERIFY2(pagesAfter >= IndexDatabase::kLogFoldPages, pages.constData());

        // The next write starts the log over, cut back to a few megabytes.
        const QString last = nameOf(rows++);
        QVERIFY(db->upsert({{folder + QLatin1Char('/') + last, last, foldSearchKey(last), folder,
                             QStringLiteral("txt"), false, 1.0}},
                           1));
        QVERIFY(QFileInfo(file + QLatin1String("-wal")).size() <= 8 * 1024 * 1024);
        QCOMPARE(db->count(), qint64(rows));
        QCOMPARE(unfound(*db, folder, rows), QList<int>());

        // Nothing lives only in memory: a new connection reads every row.
        db.reset();
        IndexDatabase reopened(file);
        QCOMPARE(reopened.count(), qint64(rows));
        QCOMPARE(unfound(reopened, folder, rows), QList<int>());
    }
};

QTEST_GUILESS_MAIN(IndexWriterLimitsTest)
#include "tst_IndexWriterLimits.moc"
