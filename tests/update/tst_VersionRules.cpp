/*
 * Checks how version strings are cut into numbers, compared, held against a minimum system version
 * and tidied by the manifest code. Each slot ending in _data fills a table, and Qt Test runs the
 * slot of the same name without that suffix once per row, so a new case is a new row. The rows
 * share no state and can run in any order. Only the kernel check takes its input from the running
 * machine.
 */
#include "Manifest.h"
#include "VersionRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace qb;

class VersionRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // A component is a run of number characters, and anything else separates runs. A run that
    // cannot be converted still yields a 0, so the numbers after it keep their position.
    void cutsVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("plain") << "1.4.2" << QList<qint64>{1, 4, 2};
        QTest::newRow("pre-release") << "2.0.0-beta.3" << QList<qint64>{2, 0, 0, 3};
        QTest::newRow("letters between") << "1.2.3b4" << QList<qint64>{1, 2, 3, 4};
        // Runs of separators add no zeros: the two leading dots, the double hyphen and the final
        // dot leave just 1, 2 and 3.
        QTest::newRow("separator runs and ends") << "..v1--2  3." << QList<qint64>{1, 2, 3};
        QTest::newRow("empty") << "" << QList<qint64>{};
        QTest::newRow("no digits") << "beta" << QList<qint64>{};
        // Twenty nines do not fit in 64 bits, so the middle piece becomes 0 instead of wrapping or
        // vanishing. The next row holds 2^63 - 1, the largest value that must still convert.
        QTest::newRow("twenty digits") << "1.99999999999999999999.2" << QList<qint64>{1, 0, 2};
        QTest::newRow("largest 64-bit") << "9223372036854775807" << QList<qint64>{9223372036854775807LL};
        QTest::newRow("superscript") << QString::fromUtf8("1.\u00b2.3") << QList<qint64>{1, 0, 3};
        // The fraction sign joins the run begun by 1, and the whole run then fails to convert: the
        // result is 0, not 1.
        QTest::newRow("fraction") << QString::fromUtf8("1\u00bd.2") << QList<qint64>{0, 2};
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661.2") << QList<qint64>{0, 2};
        // This digit takes two UTF-16 units in a QString. It must be seen as one number character,
        // giving a single 0 rather than no piece at all.
        QTest::newRow("digit outside the basic plane") << QString::fromUtf8("1.\U0001D7D0.3") << QList<qint64>{1, 0, 3};
    }
    void cutsVersions()
    {
        QFETCH(QString, version);
        QFETCH(QList<qint64>, numbers);
        QCOMPARE(versionComponents(version), numbers);
    }

    // The result is strict: equal versions are not newer, whichever side they stand on.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // Numbers are compared by value, 10 against 9. As plain text, "1.10" would sort before
        // "1.9".
        QTest::newRow("1.10 > 1.9") << "1.10"
                                    << "1.9" << true;
        QTest::newRow("1.9 < 1.10") << "1.9"
                                    << "1.10" << false;
        // A missing component counts as 0, so {1, 2} equals {1, 2, 0}. The next row swaps the
        // sides to check the padding both ways.
        QTest::newRow("1.2 = 1.2.0") << "1.2"
                                     << "1.2.0" << false;
        QTest::newRow("1.2.0 = 1.2") << "1.2.0"
                                     << "1.2" << false;
        QTest::newRow("equal") << "1.4.2"
                               << "1.4.2" << false;
        // Without a hyphen the letter starts no pre-release. The numbers are {1, 2, 3, 4} against
        // {1, 2, 3}, and 4 beats the missing 0.
        QTest::newRow("letter piece counts") << "1.2.3b4"
                                             << "1.2.3" << true;
        QTest::newRow("twenty nines read as 0") << "99999999999999999999"
                                                << "1" << false;
        QTest::newRow("empty not newer than 0.1") << ""
                                                  << "0.1" << false;
        QTest::newRow("0.1 newer than empty") << "0.1"
                                              << "" << true;
        QTest::newRow("no digits not newer") << "beta"
                                             << "0.1" << false;
        // A pre-release comes before its release.
        QTest::newRow("beta before release") << "2.0.0-beta.3"
                                             << "2.0.0" << false;
        // The numbers alone would give the wrong answer here, as {2, 0, 0} is less than {2, 0, 0,
        // 3}. The pre-release part has to be weighed apart from the release numbers.
        QTest::newRow("release after beta") << "2.0.0"
                                            << "2.0.0-beta.3" << true;
        QTest::newRow("2.0-beta before 2.0") << "2.0-beta"
                                             << "2.0" << false;
        QTest::newRow("later beta") << "2.0.0-beta.4"
                                    << "2.0.0-beta.3" << true;
        QTest::newRow("earlier beta") << "2.0.0-beta.2"
                                      << "2.0.0-beta.3" << false;
        QTest::newRow("same beta") << "2.0.0-beta.3"
                                   << "2.0.0-beta.3" << false;
        // Release numbers decide first: 2.1.0 is above 2.0.0, so being a beta does not matter.
        QTest::newRow("beta of a later release") << "2.1.0-beta.1"
                                                 << "2.0.0" << true;
        QTest::newRow("beta of an earlier release") << "1.9.0-rc.1"
                                                    << "2.0.0-beta.1" << false;
        QTest::newRow("release after an older beta") << "1.4.1"
                                                     << "1.4.0-rc.2" << true;
        // Build metadata names a build, not a later release.
        QTest::newRow("build of the same release") << "1.4.0+build.7"
                                                   << "1.4.0" << false;
        QTest::newRow("same release, built again") << "1.4.0"
                                                   << "1.4.0+build.7" << false;
        QTest::newRow("later release with a build") << "1.4.1+20261216"
                                                    << "1.4.0" << true;
        // Both suffixes at once: the part after the plus sign is no reason to rank this above the
        // release, and the beta still comes before it.
        QTest::newRow("beta build before release") << "2.0.0-beta.3+exp.sha.5114f85"
                                                   << "2.0.0" << false;
    }
    void comparesVersions()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(candidate, current), newer);
    }

    // The minimum is met when the running version is equal or higher, judged on at most three
    // numbers. An absent or empty minimum sets no limit.
    void judgesMinimumSystem_data()
    {
        QTest::addColumn<QString>("minimum"); // "<none>" for an absent minimum
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("meets");
        QTest::newRow("absent") << "<none>"
                                << "6.1.0" << true;
        QTest::newRow("empty") << ""
                               << "6.1.0" << true;
        QTest::newRow("major only, met") << "6"
                                         << "6.0.0" << true;
        QTest::newRow("major only, not met") << "7"
                                             << "6.9.9" << false;
        QTest::newRow("x counts as 0") << "6.x"
                                       << "6.0.0" << true;
        // Were the fourth number compared, 7 against a missing 0 would make this fail.
        QTest::newRow("fourth number ignored") << "6.1.0.7"
                                               << "6.1.0" << true;
        QTest::newRow("patch above") << "6.1.1"
                                     << "6.1.0" << false;
        // The first difference settles it: 5 is below 6, so 15 and 200 are never weighed.
        QTest::newRow("minor decides") << "5.15.200"
                                       << "6.1.0" << true;
        QTest::newRow("letters only") << "abc"
                                      << "0.0.0" << true;
        // The piece "7 " is not a plain number and reads as 0, so the minimum is 0.1. Read as 7.1,
        // it would not be met.
        QTest::newRow("a space makes 0") << "7 .1"
                                         << "6.1.0" << true;
        QTest::newRow("plus sign reads") << "+7"
                                         << "6.1.0" << false;
        QTest::newRow("empty pieces dropped") << "6..2"
                                              << "6.2.0" << true;
        // This row tells dropping from zero filling: 6..3 becomes 6.3, which is above 6.2.0. Read
        // as 6.0.3 it would be met, while 6..2 is met under either reading.
        QTest::newRow("empty pieces dropped, not met") << "6..3"
                                                       << "6.2.0" << false;
    }
    void judgesMinimumSystem()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, running);
        QFETCH(bool, meets);
        // A string column cannot hold an absent value, so the marker is turned into nullopt here.
        // The empty string stays a present but empty minimum.
        const std::optional<QString> value = minimum == "<none>" ? std::nullopt : std::optional(minimum);
        QCOMPARE(meetsMinimumSystem(value, running), meets);
    }

    // The calls without a second argument judge against the running system. Its version must have
    // three dot-separated pieces, meet itself as a minimum, and stay below 100000.
    void runningSystemIsTheKernel()
    {
        const QString running = runningSystemVersion();
        QCOMPARE(running.split('.').size(), 3);
        QVERIFY(meetsMinimumSystem(running));
        QVERIFY(meetsMinimumSystem(std::nullopt));
        QVERIFY(!meetsMinimumSystem(QString("100000")));
    }

    // Whatever follows a version is part of the text judged: a line break, a carriage return or
    // a NUL after it makes no version, however the pattern's end might match before it.
    void textAfterAVersionIsNoVersion_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("offered"); // the manifest trims spaces before it judges
        QTest::newRow("line feed") << "\n" << false;
        QTest::newRow("CR LF") << "\r\n" << false;
        QTest::newRow("carriage return") << "\r" << false;
        // Built from a QChar because a "\0" literal would end at once as a C string and leave the
        // tail empty.
        QTest::newRow("NUL") << QString(QChar(u'\0')) << false;
        QTest::newRow("space") << " " << true;
    }
    void textAfterAVersionIsNoVersion()
    {
        QFETCH(QString, tail);
        QFETCH(bool, offered);
        QVERIFY(!isWellFormedVersion("1.0.1" + tail));
        QVERIFY(!isWellFormedSystemVersion("6.1" + tail));
        // A minimum piece that is not a plain number reads as 0.
        QVERIFY(meetsMinimumSystem(QString("7" + tail), "6.1.0"));
        // Only these two keys are written, so a refusal comes from one of them. JSON escaping
        // carries control characters through to the decoder intact.
        const auto manifest = [](const QString &version, const QString &minimum) {
            return QJsonDocument(QJsonObject{{"version", version}, {"minimumSystemVersion", minimum}}).toJson();
        };
        const ManifestResult withVersion = Manifest::decode(manifest("1.0.1" + tail, "6.1"));
        QCOMPARE(std::holds_alternative<ReleaseInfo>(withVersion), offered);
        if (offered)
            QCOMPARE(std::get<ReleaseInfo>(withVersion).version, QString("1.0.1"));
        // The minimum is not trimmed as the version is: even the space row, "6.1 ", must end in an
        // error.
        QVERIFY(std::holds_alternative<UpdateError>(Manifest::decode(manifest("1.0.1", "6.1" + tail))));
    }

    // The order is fixed: trim the ends, then drop one leading v of either case, with no second
    // pass. So " v 1.2" becomes "v 1.2" and then " 1.2".
    void normalizesVersions_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("spaces and tab") << "  V2.0\t"
                                        << "2.0";
        QTest::newRow("lower v") << "v1.2"
                                 << "1.2";
        QTest::newRow("only one v") << "vv1"
                                    << "v1";
        QTest::newRow("lone v") << "v"
                                << "";
        QTest::newRow("not trimmed again") << " v 1.2"
                                           << " 1.2";
        // Line breaks must survive trimming, or a version with a line feed after it would pass as
        // well formed. QString::trimmed() would remove them.
        QTest::newRow("line breaks stay") << "\n1.2"
                                          << "\n1.2";
        QTest::newRow("no-break space trimmed") << QString::fromUtf8("\u00a01.2") << "1.2";
    }
    void normalizesVersions()
    {
        QFETCH(QString, raw);
        QFETCH(QString, normalized);
        QCOMPARE(Manifest::normalizeVersion(raw), normalized);
    }
};

QTEST_GUILESS_MAIN(VersionRulesTest)
#include "tst_VersionRules.moc"
