/*
 * Pins down the value types the archive code shares: conversion of formats and compression methods
 * to and from raw values, which formats can be created with a given set of tools, the install
 * hints, and the error and result wrappers. The checks call plain functions on values. Tool
 * availability is asked with an EngineSet filled in by hand instead of a detected one, so a case
 * chooses which tools count as present.
 */
#include "ArchiveError.h"
#include "ArchiveFormat.h"
#include "CompressMethod.h"
#include "EngineSet.h"

#include <QTest>

using namespace qb;

class ArchiveTypesTest : public QObject
{
    Q_OBJECT
private slots:
    void formatsRoundTripByExtension()
    {
        QCOMPARE(allArchiveFormats().size(), 15);
        // Sends every format through its raw string and back. Two formats sharing one string would
        // fail here, because the lookup can return just one of them.
        for (ArchiveFormat format : allArchiveFormats())
            QCOMPARE(archiveFormatFromRaw(rawValue(format)), format);
        QCOMPARE(rawValue(ArchiveFormat::tarGz), QStringLiteral("tar.gz"));
        QCOMPARE(rawValue(ArchiveFormat::sevenZip), QStringLiteral("7z"));
        QCOMPARE(label(ArchiveFormat::tarLrz), QStringLiteral("TAR.LRZ"));
        QCOMPARE(caption(ArchiveFormat::zip), caption(ArchiveFormat::wim));
        QCOMPARE(caption(ArchiveFormat::iso), QStringLiteral("ISO 9660"));
    }

    void unknownRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        // Lookup is exact: no case folding, no aliases such as tgz for tar.gz, no leading dot, and
        // an empty string gives an empty optional.
        QTest::newRow("upper case") << "TAR.GZ";
        QTest::newRow("short form") << "tgz";
        QTest::newRow("dotted") << ".zip";
        QTest::newRow("empty") << "";
    }
    void unknownRawValues()
    {
        QFETCH(QString, raw);
        QVERIFY(!archiveFormatFromRaw(raw));
    }

    void methods()
    {
        QCOMPARE(allCompressMethods().size(), 6);
        // Raw values run from 0 to 5 without a gap, and 6 and -1 lie just outside. A renumbered
        // method breaks this check.
        for (int raw = 0; raw <= 5; ++raw)
            QCOMPARE(rawValue(*compressMethodFromRaw(raw)), raw);
        QVERIFY(!compressMethodFromRaw(6));
        QVERIFY(!compressMethodFromRaw(-1));
        QCOMPARE(label(CompressMethod::store), QStringLiteral("Lưu trữ (không nén)"));
        QCOMPARE(label(CompressMethod::best), QStringLiteral("Tốt nhất"));
    }

    void availabilityFollowsTheCreatingTool()
    {
        EngineSet none;
        QList<ArchiveFormat> unavailable;
        for (ArchiveFormat format : allArchiveFormats()) {
            // Formats are collected in the order of allArchiveFormats(), and the list comparison
            // below is order-sensitive, so reordering the formats means reordering the expected
            // list too.
            if (!isAvailable(format, none))
                unavailable.append(format);
        }
        // No creating tool for disk images or Apple archives exists on this system.
        const QList<ArchiveFormat> expected{ArchiveFormat::sevenZip, ArchiveFormat::rar,    ArchiveFormat::tarZst,
                                            ArchiveFormat::tarBr,    ArchiveFormat::tarLrz, ArchiveFormat::aar,
                                            ArchiveFormat::wim,      ArchiveFormat::dmg};
        QCOMPARE(unavailable, expected);
        QCOMPARE(missingTool(ArchiveFormat::dmg, none), QStringLiteral("hdiutil"));
        QCOMPARE(missingTool(ArchiveFormat::sevenZip, none), QStringLiteral("7-Zip"));

        EngineSet readers;
        // Tools that merely unpack RAR do not make the format creatable; filling in the rar path
        // is what turns the answer to true.
        readers.unrar = QStringLiteral("/usr/bin/unrar");
        readers.unar = QStringLiteral("/usr/bin/unar");
        QVERIFY(!isAvailable(ArchiveFormat::rar, readers));
        readers.rar = QStringLiteral("/usr/local/bin/rar");
        QVERIFY(isAvailable(ArchiveFormat::rar, readers));

        // 7-Zip alone makes a zip, whatever system tools there are.
        EngineSet sevenZipOnly;
        sevenZipOnly.sevenZip = QStringLiteral("/opt/homebrew/bin/7zz");
        // An empty string is the answer for "nothing is missing".
        QCOMPARE(missingTool(ArchiveFormat::zip, sevenZipOnly), QString());
    }

    void installHints()
    {
        for (ArchiveFormat format :
             {ArchiveFormat::tarLz, ArchiveFormat::iso, ArchiveFormat::aar, ArchiveFormat::dmg, ArchiveFormat::zip})
            QVERIFY(!installHint(format));
        QCOMPARE(installHint(ArchiveFormat::wim), QStringLiteral("sudo apt install wimtools"));
        QVERIFY(installHint(ArchiveFormat::rar)->startsWith(QStringLiteral("tải “RAR for Linux” tại ")));
    }

    void errorsAndResults()
    {
        const ArchiveError wrong = ArchiveError::needsPassword(true);
        QVERIFY(wrong.isNeedsPassword() && wrong.wrong());
        QVERIFY(!ArchiveError::needsPassword(false).wrong());
        QCOMPARE(ArchiveError::message(QStringLiteral("x")).text(), QStringLiteral("x"));
        // Equality takes the wrong flag into account: two password requests differ when one
        // follows a rejected password and the other does not.
        QVERIFY(!(wrong == ArchiveError::needsPassword(false)));

        ArchiveResult<int> value(3);
        QVERIFY(value.ok());
        QCOMPARE(*value, 3);
        // The same template is built from a value or from an error; ok() and the bool conversion
        // tell which one it holds.
        ArchiveResult<int> failed(ArchiveError::message(QStringLiteral("no")));
        QVERIFY(!failed);
        QCOMPARE(failed.error().text(), QStringLiteral("no"));
        // A default-constructed status means success.
        const ArchiveStatus done;
        QVERIFY(done.ok());
    }
};

QTEST_GUILESS_MAIN(ArchiveTypesTest)
#include "tst_ArchiveTypes.moc"
