/*
 * Packs one folder of three 80 MB noise files into 7z and zip archives, plain, password-protected
 * or split, and checks each with 7-Zip's own test command. The folder is written once in
 * initTestCase and kept in the shared test environment, so each data row packs the same input. A
 * row creates its archive, tests it and deletes what it produced before the next row starts.
 */
#include "ArchiveCompressor.h"
#include "ArchiveTools.h"
#include "Engines.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace qb;
namespace AC = qb::ArchiveCompressor;

Q_DECLARE_METATYPE(qb::ArchiveFormat)

namespace {

using test::installedTools;

// `megabytes` of bytes no method compresses, in one file.
bool writeNoise(const QString &path, int megabytes, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator generator(seed);
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < megabytes; ++i) {
        // fillRange counts 32-bit words, not bytes: 1048576 bytes are 262144 words.
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

} // namespace

// Archives of a real folder at the default level: the tools' threads must fit the memory bound
// on any machine, and the archive must hold all of it.
class ArchiveLargeCreationTest : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    QStringList m_sources;

private slots:
    void initTestCase()
    {
        QVERIFY2(!installedTools().sevenZip.isEmpty(), "7-Zip is needed (scripts/install-deps)");
        QDir().mkpath(m_env.path("src/Ảnh gốc"));
        // A different seed per file keeps the three from being copies of one another, which a
        // compressor could fold together.
        for (int i = 0; i < 3; ++i)
            QVERIFY(writeNoise(m_env.path(QStringLiteral("src/Ảnh gốc/phần %1.bin").arg(i)), 80, quint32(i + 1)));
        m_sources = {m_env.path("src/Ảnh gốc")};
    }

    void folderOfAFewHundredMegabytes_data()
    {
        QTest::addColumn<ArchiveFormat>("format");
        QTest::addColumn<QString>("password");
        QTest::addColumn<qint64>("splitBytes");
        QTest::newRow("7z") << ArchiveFormat::sevenZip << QString() << qint64(0);
        QTest::newRow("7z with a password") << ArchiveFormat::sevenZip << "mật khẩu" << qint64(0);
        // 128 << 20 is 134217728 bytes, so 240 MB of noise needs more than one part.
        QTest::newRow("7z in parts") << ArchiveFormat::sevenZip << QString() << qint64(128 << 20);
        QTest::newRow("zip") << ArchiveFormat::zip << QString() << qint64(0);
        QTest::newRow("zip with a password") << ArchiveFormat::zip << "mat khau" << qint64(0);
    }
    void folderOfAFewHundredMegabytes()
    {
        QFETCH(ArchiveFormat, format);
        QFETCH(QString, password);
        QFETCH(qint64, splitBytes);
        const QString out = m_env.path(QTest::currentDataTag());
        QDir().mkpath(out);
        AC::Options options;
        options.format = format;
        if (!password.isEmpty())
            options.password = password;
        // Zero means no splitting and leaves the option unset, since create refuses an explicit
        // size of 0.
        if (splitBytes)
            options.splitBytes = splitBytes;
        const auto produced = AC::create(m_sources, "Ảnh gốc", out, options, installedTools());
        QVERIFY2(produced.ok(), qPrintable(produced.ok() ? QString() : produced.error().text()));

        // Passing -p in every case keeps 7-Zip from stopping to ask for a password. For a split
        // archive the first part is enough, as 7-Zip finds the rest beside it.
        const ProcessResult tested = test::runTool(
            installedTools().sevenZip, {"t", "-p" + (password.isEmpty() ? QStringLiteral("-") : password), produced->first()});
        QVERIFY2(tested.succeeded(), tested.output.right(2000).constData());
        QVERIFY(tested.output.contains("Files: 3"));
        // m_env outlives the row, so without this the archives of all rows would pile up on disk.
        for (const QString &file : *produced)
            QFile::remove(file);
    }
};

int main(int argc, char **argv)
{
    // Each archive takes minutes on a busy machine, past the test framework's five.
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(40 * 60 * 1000));
    QCoreApplication app(argc, argv);
    ArchiveLargeCreationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ArchiveLargeCreation.moc"
