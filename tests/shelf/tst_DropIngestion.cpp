/*
 * Checks how a shelf turns dropped MIME data into entries: local files are listed where they lie,
 * while links, images and texts are first written to files in the controller's temporary folder.
 * The tests on the controller open a shelf, pass a QMimeData to ingest and read the model back.
 * Language and clock are fixed before each test, because expected names hold a translated word or
 * the time to the second. Promised files arrive later, from worker threads, so their test waits
 * for the workers and then for the event loop.
 */
#include "AppSettings.h"
#include "DropShelfController.h"
#include "Loc.h"
#include "ManualTime.h"
#include "ShelfModel.h"
#include "SimInput.h"
#include "TestEnvironment.h"
#include "WorkerPool.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace qb;

namespace {

// Keeps the model's order, so a comparison with a list checks the order of the entries as well as
// their presence.
QStringList names(const ShelfModel &model)
{
    QStringList out;
    for (const ShelfItem &item : model.items())
        out.append(QFileInfo(item.path()).fileName());
    return out;
}

// Encodes in memory, so that a drop can offer raw bytes under an image MIME type instead of a
// QImage.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One solid colour: a pixel read back from a written PNG can be compared exactly, wherever it is
// taken.
QImage redSquare()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

class DropIngestionTest final : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Made before the controller and deleted after it, so that the clock is there for as long as
    // the controller may ask for the time.
    test::ManualTime *m_time = nullptr;
    SimInput m_input;
    DropShelfController *m_controller = nullptr;

    // Writes the file anew at each call; the same name gives the same path, so calling it twice
    // makes no second file.
    QString file(const QString &name)
    {
        test::writeFile(m_env.path("files/" + name), "data");
        return m_env.path("files/" + name);
    }

private slots:
    void init()
    {
        Loc::shared().setLanguage(AppLanguage::vi);
        m_time = new test::ManualTime;
        // This moment appears in the names of written images and texts as 20260304-050607. The
        // clock stands still, so two drops in one test fall in the same second.
        m_time->clock.setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        m_controller = new DropShelfController(m_input, m_input);
        m_controller->start();
    }

    // The order matters: jobs end first, then what they posted to this thread is delivered while
    // the controller still exists, and only then is it shut down and deleted, before its clock.
    void cleanup()
    {
        waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();
        m_controller->shutdown();
        delete m_controller;
        delete m_time;
    }

    // Rows with two formats fix which one wins: files before text, an image before text. Entries
    // that had to be written count as temporary, dropped files do not.
    void theFirstKindPresentIsTaken_data()
    {
        QTest::addColumn<QStringList>("formats"); // what the drop carries
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("files and folders")
            << QStringList{"files"} << true << QStringList{"a.txt", "b.pdf", "sub"} << false;
        QTest::newRow("files win over text")
            << QStringList{"files", "text"} << true << QStringList{"a.txt", "b.pdf", "sub"} << false;
        QTest::newRow("a link") << QStringList{"link"} << true << QStringList{"example.org.desktop"} << true;
        // A mailto link has no host to be named after, so the file gets the translated word for a
        // link.
        QTest::newRow("a link without host")
            << QStringList{"mailto"} << true << QStringList{"Liên kết.desktop"} << true;
        QTest::newRow("Qt's own image") << QStringList{"image"} << true << QStringList{"Ảnh 20260304-050607.png"}
                                        << true;
        // The bytes are TIFF, yet the entry expected is a .png, named just as for Qt's own image.
        QTest::newRow("TIFF only") << QStringList{"tiff"} << true << QStringList{"Ảnh 20260304-050607.png"} << true;
        QTest::newRow("image wins over text")
            << QStringList{"tiff", "text"} << true << QStringList{"Ảnh 20260304-050607.png"} << true;
        QTest::newRow("text") << QStringList{"text"} << true << QStringList{"Văn bản 20260304-050607.txt"} << true;
        // Three spaces are content: the text is not trimmed before deciding whether there is
        // something to keep.
        QTest::newRow("blanks are text") << QStringList{"blanks"} << true << QStringList{"Văn bản 20260304-050607.txt"}
                                         << true;
        // Refused as a whole: ingest returns false and the shelf stays without an entry.
        QTest::newRow("empty text") << QStringList{"empty"} << false << QStringList{} << false;
        QTest::newRow("nothing usable") << QStringList{"other"} << false << QStringList{} << false;
    }

    void theFirstKindPresentIsTaken()
    {
        QFETCH(QStringList, formats);
        QFETCH(bool, taken);
        QFETCH(QStringList, entries);
        QFETCH(bool, temporary);
        // The folder has to exist on disk, since each entry's path is checked for existence below.
        QDir().mkpath(m_env.path("files/sub"));
        QMimeData data;
        // Gathered over all formats and set once, because a second setUrls would replace the first
        // list.
        QList<QUrl> urls;
        for (const QString &format : formats) {
            if (format == "files")
                urls << QUrl::fromLocalFile(file("a.txt")) << QUrl::fromLocalFile(file("b.pdf"))
                     << QUrl::fromLocalFile(m_env.path("files/sub"));
            if (format == "link")
                urls << QUrl("https://example.org/page?q=1");
            if (format == "mailto")
                urls << QUrl("mailto:someone@example.org");
            if (format == "image")
                data.setImageData(redSquare());
            if (format == "tiff")
                data.setData("image/tiff", encoded(redSquare(), "TIFF"));
            if (format == "text")
                data.setText("xin chào");
            if (format == "blanks")
                data.setText("   ");
            if (format == "empty")
                data.setText("");
            if (format == "other")
                data.setData("application/x-unknown", "zzz");
        }
        // A drop of another kind must not carry a URL list, not even an empty one.
        if (!urls.isEmpty())
            data.setUrls(urls);
        ShelfModel *model = m_controller->openShelf(QPoint(400, 300));
        QCOMPARE(m_controller->ingest(data, model), taken);
        QCOMPARE(names(*model), entries);
        // For a refused drop the list is empty and nothing is checked here; the comparison of
        // names above has already covered that case.
        for (const ShelfItem &item : model->items()) {
            QCOMPARE(item.isTemporary, temporary);
            QVERIFY(QFileInfo::exists(item.path()));
            // The slash makes this a test for a file inside the folder; a sibling folder whose
            // name merely begins alike would not pass.
            if (temporary)
                QVERIFY(item.path().startsWith(m_controller->temporaryFolder() + "/"));
        }
    }

    // All drops go to one shelf, so positions add up: links at 0 and 1, the text at 2, images at 3
    // and 4, the English text at 5.
    void writtenFilesHoldWhatWasDropped()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(400, 300));
        QMimeData link;
        link.setUrls({QUrl("https://example.org/a b")});
        QVERIFY(m_controller->ingest(link, model));
        // A .desktop file has INI syntax, so QSettings can read it, with the group name as the
        // first part of the key.
        QSettings entry(model->items().last().path(), QSettings::IniFormat);
        QCOMPARE(entry.value("Desktop Entry/Type").toString(), QString("Link"));
        // The address is stored in its encoded form: the space in "a b" has become %20.
        QCOMPARE(entry.value("Desktop Entry/URL").toString(), QString("https://example.org/a%20b"));
        // The same link again gets a free name; it is another file, so another entry.
        QVERIFY(m_controller->ingest(link, model));
        // The number goes between the base name and the suffix, after a space, and starts at 2.
        QCOMPARE(names(*model), (QStringList{"example.org.desktop", "example.org 2.desktop"}));

        QMimeData text;
        text.setText("Tiếng Việt\nline 2");
        QVERIFY(m_controller->ingest(text, model));
        QFile written(model->items().last().path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), QString("Tiếng Việt\nline 2"));

        QMimeData image;
        image.setData("image/png", encoded(redSquare(), "PNG"));
        QVERIFY(m_controller->ingest(image, model));
        QVERIFY(m_controller->ingest(image, model)); // same second: the next free name
        // Skips the two links and the text that came before the images.
        QCOMPARE(names(*model).mid(3), (QStringList{"Ảnh 20260304-050607.png", "Ảnh 20260304-050607 2.png"}));
        QCOMPARE(QImage(model->items().last().path()).pixelColor(2, 2), QColor(Qt::red));

        // The word in the name follows the language at the time of the drop. "Text" differs from
        // "Văn bản", so the name is free and gets no number although the second is the same.
        Loc::shared().setLanguage(AppLanguage::en);
        QVERIFY(m_controller->ingest(text, model));
        QCOMPARE(names(*model).last(), QString("Text 20260304-050607.txt"));
    }

    void linkFileNamesAreSafe_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain host") << QUrl("http://news.example.com/x") << "news.example.com.desktop";
        QTest::newRow("no host") << QUrl("about:blank") << "Liên kết.desktop";
        // The port is left out of the name; only the host is used.
        QTest::newRow("numeric host") << QUrl("http://127.0.0.1:8080/") << "127.0.0.1.desktop";
        // The host is cut to 120 characters before the suffix is added: 60 a, one dot and 59 of
        // the 60 b.
        QTest::newRow("long host") << QUrl("http://" + QString(60, 'a') + "." + QString(60, 'b') + "."
                                           + QString(60, 'c') + ".org/")
                                   << QString(60, 'a') + "." + QString(59, 'b') + ".desktop";
    }

    void linkFileNamesAreSafe()
    {
        QFETCH(QUrl, link);
        QFETCH(QString, name);
        QCOMPARE(DropFiles::linkFileName(link), name);
        const std::optional<QString> written = DropFiles::writeLink(link, m_env.path("links"));
        QDir().mkpath(m_env.path("links"));
        const std::optional<QString> again = DropFiles::writeLink(link, m_env.path("links"));
        QVERIFY(again);
        // The file lies directly in the folder asked for, so no part of the link has turned into a
        // further folder.
        QCOMPARE(QFileInfo(*again).absolutePath(), QFileInfo(m_env.path("links")).absoluteFilePath());
        Q_UNUSED(written);
    }

    void duplicatesAreSkippedButTheDropStillCounts()
    {
        ShelfModel *model = m_controller->openShelf(QPoint(400, 300));
        const QString a = file("a.txt");
        QDir().mkpath(m_env.path("files/sub"));
        m_controller->addURLs({QUrl::fromLocalFile(a), QUrl::fromLocalFile(m_env.path("files/sub"))}, model, false);
        QMimeData again;
        // Three other spellings of the two paths already there: a "./" step, a trailing slash, and
        // a way through sub and back. Paths have to be compared in normalised form to be
        // recognised.
        again.setUrls({QUrl::fromLocalFile(m_env.path("files/./a.txt")), QUrl::fromLocalFile(m_env.path("files/sub/")),
                       QUrl::fromLocalFile(m_env.path("files/sub/../a.txt"))});
        // Set up after the first two entries were added, so it counts only what the repeated drop
        // changes.
        QSignalSpy changes(model, &ShelfModel::itemsChanged);
        // True although nothing is added: the drop was understood, its entries were just there
        // already.
        QVERIFY(m_controller->ingest(again, model));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(model->items().size(), 2);
        // Within one list the first of two equal paths is kept, in place.
        const QString b = file("b.txt");
        // Of the three, only the first b.txt becomes an entry: the web address is no local file
        // and is passed over here, the second b.txt repeats the first.
        m_controller->addURLs({QUrl::fromLocalFile(b), QUrl("https://x.org/"), QUrl::fromLocalFile(b)}, model, false);
        QCOMPARE(names(*model), (QStringList{"a.txt", "sub", "b.txt"}));
    }

    void promisedFilesArriveLaterAndClearTheBusyText()
    {
        // Each receiver writes its file on a worker thread, or fails.
        QList<bool> outcomes;
        ShelfServices services;
        // Asked at each drop. It reads outcomes by reference, so changing that list before a drop
        // decides how many receivers there are and which of them fail.
        services.promises = [&](const QMimeData &) {
            QList<PromiseReceiver> receivers;
            for (int i = 0; i < outcomes.size(); ++i) {
                const bool ok = outcomes[i];
                // The flag and the index are captured by value, because the receiver's work runs
                // on another thread, after this loop has ended.
                receivers.append([ok, i](const QString &folder, std::function<void(std::optional<QString>)> done) {
                    runInBackground([=] {
                        // A failure is reported too: done is called once on either path, otherwise
                        // the shelf could not tell that the last promise is settled.
                        if (!ok)
                            return done(std::nullopt);
                        const QString path = folder + QString("/mail %1.txt").arg(i);
                        test::writeFile(path, "x");
                        done(path);
                    });
                });
            }
            return receivers;
        };
        m_controller->setServices(services);
        QMimeData drop;
        drop.setText("the promise's own text is not taken");

        outcomes = {true, true};
        ShelfModel *model = m_controller->openShelf(QPoint(400, 300));
        QVERIFY(m_controller->ingest(drop, model));
        // Shown as soon as ingest returns, before any file has arrived.
        QCOMPARE(model->busyText(), std::optional<QString>("Đang nhận file…"));
        waitForBackgroundWork();
        // The receivers have called done by now, but on their worker threads; the entries reach
        // the model through this thread's event loop, which the retry keeps running.
        QTRY_COMPARE(model->items().size(), 2);
        QVERIFY(!model->busyText());
        for (const ShelfItem &item : model->items()) {
            QVERIFY(item.isTemporary);
            QVERIFY(QFileInfo(item.path()).absolutePath().contains("/promise-"));
        }

        outcomes = {false, false};
        ShelfModel *failed = m_controller->openShelf(QPoint(400, 300));
        QVERIFY(m_controller->ingest(drop, failed));
        waitForBackgroundWork();
        QTRY_VERIFY(!failed->busyText()); // every promise failed: the text goes all the same
        QVERIFY(failed->items().isEmpty());

        // A text some other action showed meanwhile stays.
        outcomes = {true};
        ShelfModel *busy = m_controller->openShelf(QPoint(400, 300));
        QVERIFY(m_controller->ingest(drop, busy));
        m_controller->flash("Đã sao chép 1 đường dẫn", busy);
        waitForBackgroundWork();
        QTRY_COMPARE(busy->items().size(), 1);
        // Only the receiving text is cleared when the files are in, not whichever text happens to
        // be shown. The clock has not moved, so the flash cannot have run out by itself.
        QCOMPARE(busy->busyText(), std::optional<QString>("Đã sao chép 1 đường dẫn"));
    }
};

QTEST_MAIN(DropIngestionTest)
#include "tst_DropIngestion.moc"
