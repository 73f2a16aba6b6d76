/*
 * Checks the state behind the compression dialog without any window: what it proposes for the
 * selected items, which message holds back confirming, and which choices carry over to the next
 * dialog. The two larger tests are table driven: a _data function fills rows, and the test of the
 * same name runs once per row with a new fixture and model. The settings must be written before a
 * model is built, since its starting format and method come from them. Later changes go through
 * the setters, and the tests read back the message, the part size and the password that result.
 */
#include "CompressDialogModel.h"
#include "CompressFixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace qb;

namespace {

// Stands for a missing part size in the table. No real size is negative, so a row can tell "no
// size" from any size in bytes.
constexpr qint64 kNone = -1;
// Stands for a missing password. An empty string would not do here, because it could not be told
// from a password that is present but empty.
const QString kNoPassword = QStringLiteral("<none>");

} // namespace

// Each private slot is one test, run by Qt Test. No fixture is kept in a member, so settings or
// tools changed by one test do not reach the next through this object.
class CompressDialogModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the items, an optional requested format, the remembered settings and the
    // installed tools, then the four values the new model must start with. The name and
    // destination depend on the items alone in these rows, while the format and method depend on
    // the other inputs.
    void construction_data()
    {
        QTest::addColumn<QStringList>("items"); // relative; a trailing "/" makes a folder
        QTest::addColumn<QString>("requested"); // raw value, or empty
        QTest::addColumn<QString>("rememberedFormat");
        QTest::addColumn<qint64>("rememberedMethod");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("destination"); // relative; "~" for the home folder
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("method");

        // The dot in a folder's name is not an extension: "Photos.2024/" gives "Photos.2024",
        // where a file of that name would lose ".2024".
        QTest::newRow("one folder keeps its whole name") << QStringList{"Desktop/Photos.2024/"} << ""
                                                         << "zip" << qint64(3) << QStringList{} << "Photos.2024"
                                                         << "Desktop"
                                                         << "zip" << 3;
        QTest::newRow("one file loses its last extension") << QStringList{"Desktop/report.final.pdf"} << ""
                                                           << "zip" << qint64(3) << QStringList{} << "report.final"
                                                           << "Desktop"
                                                           << "zip" << 3;
        // Only the last extension goes, even for a double one such as ".tar.gz".
        QTest::newRow("photos.tar.gz gives photos.tar") << QStringList{"Desktop/photos.tar.gz"} << ""
                                                        << "zip" << qint64(3) << QStringList{} << "photos.tar"
                                                        << "Desktop"
                                                        << "zip" << 3;
        // With several items no single name fits, so the folder that holds them gives it: a.txt
        // and b.txt in Desktop give "Desktop".
        QTest::newRow("two files take their folder's name") << QStringList{"Desktop/a.txt", "Desktop/b.txt"} << ""
                                                            << "zip" << qint64(3) << QStringList{} << "Desktop"
                                                            << "Desktop"
                                                            << "zip" << 3;
        // A remembered format is used only while its tool is installed. This row installs nothing,
        // so tar.zst falls back to zip while the method stays 3.
        QTest::newRow("remembered tar.zst without zstd starts on zip") << QStringList{"Desktop/a.txt"} << ""
                                                                       << "tar.zst" << qint64(3) << QStringList{} << "a"
                                                                       << "Desktop"
                                                                       << "zip" << 3;
        QTest::newRow("remembered tar.zst with zstd") << QStringList{"Desktop/a.txt"} << ""
                                                      << "tar.zst" << qint64(5) << QStringList{"zstd"} << "a"
                                                      << "Desktop"
                                                      << "tar.zst" << 5;
        // Stored settings are plain text and may hold anything. A text that names no format must
        // not stop the dialog from opening.
        QTest::newRow("remembered text that is no format starts on zip") << QStringList{"Desktop/a.txt"} << ""
                                                                         << "cab" << qint64(3) << QStringList{} << "a"
                                                                         << "Desktop"
                                                                         << "zip" << 3;
        // The stored method is a number, and 9 is none of the methods, so the model starts on 3
        // instead.
        QTest::newRow("remembered method 9 starts on normal") << QStringList{"Desktop/a.txt"} << ""
                                                              << "zip" << qint64(9) << QStringList{} << "a"
                                                              << "Desktop"
                                                              << "zip" << 3;
        // The request replaces only the format. The remembered method 0 is still used, which also
        // shows that 0 counts as a stored method and not as a missing one.
        QTest::newRow("requested format wins over the remembered one") << QStringList{"Desktop/a.txt"} << "tar.gz"
                                                                       << "zip" << qint64(0) << QStringList{} << "a"
                                                                       << "Desktop"
                                                                       << "tar.gz" << 0;
        QTest::newRow("requested 7z without 7-Zip becomes zip") << QStringList{"Desktop/a.txt"} << "7z"
                                                                << "zip" << qint64(3) << QStringList{} << "a"
                                                                << "Desktop"
                                                                << "zip" << 3;
        // With no items there is no parent folder to take, so both the destination and the name
        // come from the home folder. HOME and ~ are markers that construction() replaces, as the
        // real path differs between machines.
        QTest::newRow("no items: home folder and its name") << QStringList{} << ""
                                                            << "zip" << qint64(3) << QStringList{} << "HOME"
                                                            << "~"
                                                            << "zip" << 3;
    }

    // Builds the files and settings of one row, creates the model from them and compares its
    // starting values. The row's relative paths are resolved inside the fixture's folder first.
    void construction()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, requested);
        QFETCH(QString, rememberedFormat);
        QFETCH(qint64, rememberedMethod);
        QFETCH(QStringList, tools);
        QFETCH(QString, name);
        QFETCH(QString, destination);
        test::CompressFixture fixture(tools);
        // Both values must be stored before the model is created below; stored afterwards, they
        // would not be the remembered choices this row describes.
        fixture.settings().setValue(AppSettings::Key::dnArchiveFormat, rememberedFormat);
        fixture.settings().setValue(AppSettings::Key::dnArchiveMethod, rememberedMethod);
        QStringList paths;
        for (const QString &item : items) {
            const QString path = fixture.path(item);
            // Creates a real folder or a one-byte file, so that the model finds on disk what the
            // row describes.
            if (item.endsWith('/'))
                QDir().mkpath(path);
            else
                QVERIFY(test::writeFile(path, "x"));
            paths.append(path);
        }
        // An empty column means that the caller asks for no format, which leaves the choice to the
        // remembered one.
        const std::optional<ArchiveFormat> format
            = requested.isEmpty() ? std::nullopt : archiveFormatFromRaw(requested);
        CompressDialogModel model(paths, format, fixture.settings(), fixture.engines());
        const QString home = QDir::homePath();
        QCOMPARE(model.name(), name == "HOME" ? QFileInfo(home).fileName() : name);
        QCOMPARE(model.destination(), destination == "~" ? home : fixture.path(destination));
        // QTEST looks up the expected value in the named column itself, which is why format and
        // method are not fetched above.
        QTEST(rawValue(model.format()), "format");
        QTEST(rawValue(model.method()), "method");
        // These two defaults hold for every row: a new dialog never starts with the password on,
        // and encrypting names is preselected for when it is turned on.
        QCOMPARE(model.passwordOn(), false);
        QCOMPARE(model.encryptNames(), true);
    }

    void itemsAtTheRootAreNamedArchive()
    {
        // The root folder has no name of its own, so items directly under it get the fixed name;
        // the next case shows that a named folder such as /srv is used as it is.
        QCOMPARE(CompressDialogModel::proposedName({"/a", "/b"}, "/"), QStringLiteral("Lưu trữ"));
        QCOMPARE(CompressDialogModel::proposedName({"/srv/a", "/srv/b"}, "/srv"), QStringLiteral("srv"));
    }

    // Each row sets the whole form and gives the one message expected, with the part size and the
    // password that would be used. Several rows break more than one rule on purpose, to pin the
    // order of the messages: the name first, then the format's availability, then the part size,
    // then the password.
    void rules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("splitOn");
        QTest::addColumn<double>("splitValue");
        QTest::addColumn<int>("splitUnit");
        QTest::addColumn<bool>("passwordOn");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<qint64>("splitBytes"); // kNone: none
        QTest::addColumn<QString>("effective"); // kNoPassword: none
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();

        QTest::newRow("all good") << "a"
                                  << "zip" << false << 100.0 << 0 << false << ""
                                  << ""
                                  << "" << kNone << kNoPassword;
        // The ideographic space U+3000 is trimmed like a space or a tab, which leaves the name
        // empty. The part size of 0 and the empty password are wrong too, but the name's message
        // comes first.
        QTest::newRow("only spaces and tabs") << " \t\u3000 "
                                              << "zip" << true << 0.0 << 0 << true << ""
                                              << ""
                                              << "Hãy nhập tên file nén" << kNone << kNoPassword;
        // Trimming stops at spaces and tabs: a name made of one line end is not empty and gives no
        // message.
        QTest::newRow("a line end is not trimmed") << "\n"
                                                   << "zip" << false << 0.0 << 0 << false << ""
                                                   << ""
                                                   << "" << kNone << kNoPassword;
        QTest::newRow("unavailable format hides split and password")
            << "a"
            << "7z" << true << 0.0 << 0 << true << ""
            << ""
            << "Định dạng này chưa dùng được – hãy cài công cụ tương ứng" << kNone << kNoPassword;
        // The password is empty as well, yet only the part size is reported, because it is checked
        // first.
        QTest::newRow("split of 0") << "a"
                                    << "zip" << true << 0.0 << 0 << true << ""
                                    << ""
                                    << "Dung lượng mỗi phần phải lớn hơn 0" << kNone << kNoPassword;
        QTest::newRow("split of 0 with dmg")
            << "a"
            << "dmg" << true << 0.0 << 0 << false << ""
            << ""
            << "Định dạng này chưa dùng được – hãy cài công cụ tương ứng" << kNone << kNoPassword;
        // A part size of 0 matters only while splitting is on.
        QTest::newRow("split off with 0") << "a"
                                          << "zip" << false << 0.0 << 0 << false << ""
                                          << ""
                                          << "" << kNone << kNoPassword;
        // A megabyte is 1048576 bytes here: 25 × 1048576 = 26214400.
        QTest::newRow("25 MB") << "a"
                               << "zip" << true << 25.0 << 0 << false << ""
                               << ""
                               << "" << qint64(26214400) << kNoPassword;
        // Unit 1 is the gigabyte of 1073741824 bytes: 1.5 × 1073741824 = 1610612736.
        QTest::newRow("1.5 GB truncated") << "a"
                                          << "zip" << true << 1.5 << 1 << false << ""
                                          << ""
                                          << "" << qint64(1610612736) << kNoPassword;
        // A unit other than 1 counts as megabytes, even one that is neither 0 nor 1: 2 × 1048576 =
        // 2097152.
        QTest::newRow("unit 2 is megabytes") << "a"
                                             << "zip" << true << 2.0 << 2 << false << ""
                                             << ""
                                             << "" << qint64(2097152) << kNoPassword;
        // 0.06 × 1048576 = 62914.56, cut to 62914 and below the minimum of 65536. The size is
        // still returned beside the message, so having a size does not mean that the form is
        // valid.
        QTest::newRow("under 64 KiB") << "a"
                                      << "zip" << true << 0.06 << 0 << false << ""
                                      << ""
                                      << "Mỗi phần phải từ 64 KB trở lên" << qint64(62914) << kNoPassword;
        // The minimum itself is allowed: 0.0625 × 1048576 = 65536.
        QTest::newRow("exactly 64 KiB") << "a"
                                        << "zip" << true << 0.0625 << 0 << false << ""
                                        << ""
                                        << "" << qint64(65536) << kNoPassword;
        // Infinity is greater than 0, so it passes that check and needs the upper limit to catch
        // it. No size is returned, since it has no integer value.
        QTest::newRow("infinite") << "a"
                                  << "zip" << true << inf << 0 << false << ""
                                  << ""
                                  << "Dung lượng mỗi phần quá lớn" << kNone << kNoPassword;
        // 1e13 × 1073741824 is about 1.07e22, far above the 9.2e18 that a qint64 holds. The limit
        // has to be tested on the double, as converting such a value to an integer is undefined.
        QTest::newRow("past 2^63 bytes") << "a"
                                         << "zip" << true << 1e13 << 1 << false << ""
                                         << ""
                                         << "Dung lượng mỗi phần quá lớn" << kNone << kNoPassword;
        // Every ordered comparison with NaN is false, so a test for "0 or less" would let it
        // through. It has to be refused for not being greater than 0.
        QTest::newRow("not a number") << "a"
                                      << "zip" << true << nan << 0 << false << ""
                                      << ""
                                      << "Dung lượng mỗi phần phải lớn hơn 0" << kNone << kNoPassword;
        QTest::newRow("bad split hides the password messages")
            << "a"
            << "zip" << true << -1.0 << 0 << true << ""
            << ""
            << "Dung lượng mỗi phần phải lớn hơn 0" << kNone << kNoPassword;
        // tar.gz takes no password, so the switch, the text and the mismatched repeat are all
        // ignored: no message and no effective password.
        QTest::newRow("password on with tar.gz is ignored") << "a"
                                                            << "tar.gz" << false << 0.0 << 0 << true << "pw"
                                                            << "other"
                                                            << "" << kNone << kNoPassword;
        QTest::newRow("empty password") << "a"
                                        << "zip" << false << 0.0 << 0 << true << ""
                                        << ""
                                        << "Hãy nhập mật khẩu" << kNone << kNoPassword;
        // The effective password does not wait for the repeat to match: it is "pw" although the
        // form is refused. Callers need the message as well before they use it.
        QTest::newRow("repeat empty") << "a"
                                      << "zip" << false << 0.0 << 0 << true << "pw"
                                      << ""
                                      << "Hai lần nhập mật khẩu chưa khớp" << kNone << "pw";
        // U+1EAD is one character for what the repeat writes as "a" with two combining marks.
        // Input methods may produce either form, so the two must match. The effective password
        // stays as typed in the first field, since QCOMPARE tells the two forms apart.
        QTest::newRow("repeat equal under canonical equivalence") << "a"
                                                                  << "zip" << false << 0.0 << 0 << true << "m\u1EADt"
                                                                  << "ma\u0323\u0302t"
                                                                  << "" << kNone << "m\u1EADt";
        QTest::newRow("password off keeps none") << "a"
                                                 << "zip" << false << 0.0 << 0 << false << "pw"
                                                 << "pw"
                                                 << "" << kNone << kNoPassword;
    }

    // Puts a new model into the row's state through its setters, then reads the three results.
    // Missing results are turned into the table's markers, so one comparison covers both cases.
    void rules()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(bool, splitOn);
        QFETCH(double, splitValue);
        QFETCH(int, splitUnit);
        QFETCH(bool, passwordOn);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(qint64, splitBytes);
        QFETCH(QString, effective);
        test::CompressFixture fixture;
        CompressDialogModel model({fixture.path("a.txt")}, std::nullopt, fixture.settings(), fixture.engines());
        model.setName(name);
        // The optional is dereferenced unchecked, so each row must name a format that
        // archiveFormatFromRaw knows.
        model.setFormat(*archiveFormatFromRaw(format));
        model.setSplitOn(splitOn);
        model.setSplitValue(splitValue);
        model.setSplitUnit(splitUnit);
        model.setPasswordOn(passwordOn);
        model.setPassword(password);
        model.setConfirm(confirm);
        QCOMPARE(model.validationMessage().value_or(QString()), message);
        QCOMPARE(model.splitBytes().value_or(kNone), splitBytes);
        QCOMPARE(model.effectivePassword().value_or(kNoPassword), effective);
    }

    // The message follows the tools as they are now, not as they were when the format was chosen:
    // no setter is called between the two checks.
    void installingAToolClearsTheMessage()
    {
        test::CompressFixture fixture;
        CompressDialogModel model({fixture.path("a.txt")}, std::nullopt, fixture.settings(), fixture.engines());
        model.setFormat(ArchiveFormat::tarZst);
        QVERIFY(model.validationMessage());
        fixture.install("zstd");
        QCOMPARE(model.validationMessage(), std::nullopt);
    }

    // Saves one model's choices and builds a second one from the same settings, which is how two
    // dialogs in a row behave. The name and the password are set too, to show that neither carries
    // over.
    void confirmingRemembersChoicesButNeverThePassword()
    {
        test::CompressFixture fixture({"zstd"});
        CompressDialogModel model({fixture.path("a.txt")}, std::nullopt, fixture.settings(), fixture.engines());
        model.setFormat(ArchiveFormat::tarGz);
        model.setMethod(CompressMethod::best);
        model.setSplitOn(true);
        model.setSplitValue(2.5);
        model.setSplitUnit(1);
        model.setPasswordOn(true);
        model.setPassword("pw");
        model.setName("khác");
        model.saveDefaults();
        using Key = AppSettings::Key;
        QCOMPARE(fixture.settings().value<QString>(Key::dnArchiveFormat), QStringLiteral("tar.gz"));
        // The method is stored as its raw number, and CompressMethod::best is 5.
        QCOMPARE(fixture.settings().value<qint64>(Key::dnArchiveMethod), qint64(5));
        QCOMPARE(fixture.settings().value<bool>(Key::dnArchiveSplitOn), true);
        QCOMPARE(fixture.settings().value<double>(Key::dnArchiveSplitValue), 2.5);
        QCOMPARE(fixture.settings().value<qint64>(Key::dnArchiveSplitUnit), qint64(1));
        // The next dialog starts from these, with no password and its own name.
        CompressDialogModel next({fixture.path("b.txt")}, std::nullopt, fixture.settings(), fixture.engines());
        QCOMPARE(next.format(), ArchiveFormat::tarGz);
        QCOMPARE(next.method(), CompressMethod::best);
        // The value and the unit are stored apart, and together they give the same size again: 2.5
        // × 1073741824 = 2684354560 bytes.
        QCOMPARE(next.splitBytes(), std::optional<qint64>(qint64(2.5 * 1073741824.0)));
        QCOMPARE(next.passwordOn(), false);
        QCOMPARE(next.password(), QString());
        QCOMPARE(next.name(), QStringLiteral("b"));
    }

    // Setting a value that is already there must stay silent, or listeners would update for
    // nothing.
    void changesAreAnnouncedOnce()
    {
        test::CompressFixture fixture;
        CompressDialogModel model({fixture.path("a.txt")}, std::nullopt, fixture.settings(), fixture.engines());
        QSignalSpy spy(&model, &CompressDialogModel::changed);
        model.setName("x");
        model.setName("x");
        // NaN is not equal to itself, so a plain comparison of old and new would announce this
        // value each time. The setter has to treat two NaNs as the same.
        model.setSplitValue(std::numeric_limits<double>::quiet_NaN());
        model.setSplitValue(std::numeric_limits<double>::quiet_NaN());
        // Four calls give two signals: one for the name, which changes from "a" to "x", and one
        // for the first NaN.
        QCOMPARE(spy.count(), 2);
    }
};

// The model needs no widgets, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(CompressDialogModelTest)
#include "tst_CompressDialogModel.moc"
