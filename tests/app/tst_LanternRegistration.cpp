/*
 * Checks the text the registration produces, without a desktop: the merge into Thunar's actions
 * file, and the quoting of the program's path for the shell and for a desktop entry. Each test
 * hands input to the static functions of LanternRegistration and reads the result back with an
 * independent reader: an XML parser, /bin/sh, or an unquoting loop written here.
 */
#include "LanternRegistration.h"

#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

using namespace qb;

namespace {

// Counts the action elements at any depth. A document that is not well formed gives -1, so it
// cannot pass for one with no actions.
int actionCount(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    int count = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("action"))
            ++count;
    }
    return reader.hasError() ? -1 : count;
}

// Compared byte for byte after adding and removing ours, so the white space here counts too.
const QByteArray kTwoOfTheUsers
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
      "<action>\n\t<name>One</name>\n\t<unique-id>1</unique-id>\n\t<command>a %f</command>\n</action>\n"
      "<action>\n\t<name>Two</name>\n\t<unique-id>2</unique-id>\n\t<command>b %f</command>\n</action>\n"
      "</actions>\n";

} // namespace

class LanternRegistrationTest : public QObject
{
    Q_OBJECT
private slots:
    void thunarActionsMerge_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<int>("withOurs"); // actions after adding ours; -1: the file is refused
        QTest::addColumn<int>("withoutOurs");
        QTest::newRow("no file yet") << QByteArray() << 1 << 0;
        QTest::newRow("the user's actions") << kTwoOfTheUsers << 3 << 2;
        // The user's two actions and an old one of ours, three in all. Adding replaces the old
        // one, so the count stays 3; removing leaves 2.
        const QByteArray withOld
            = QByteArray(kTwoOfTheUsers)
                  .replace("</actions>",
                           "<action>\n\t<unique-id>quillbrook-lanternglass</unique-id>\n\t<command>old %f</command>\n"
                           "</action>\n</actions>");
        QTest::newRow("an earlier one of ours is replaced") << withOld << 3 << 2;
        QTest::newRow("not XML") << QByteArray("<actions><action>") << -1 << -1;
        // Well-formed XML, but its root is not the actions element, so it is refused as well.
        QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?><config/>") << -1 << -1;
    }
    void thunarActionsMerge()
    {
        QFETCH(QByteArray, existing);
        QFETCH(int, withOurs);
        QFETCH(int, withoutOurs);
        const std::optional<QByteArray> added
            = LanternRegistration::mergedThunarActions(existing, QStringLiteral("/opt/Quill brook/Lanternglass"));
        // No program path means taking ours out. Both calls start from the same existing bytes.
        const std::optional<QByteArray> removed = LanternRegistration::mergedThunarActions(existing, std::nullopt);
        if (withOurs < 0) {
            QVERIFY(!added && !removed);
            return;
        }
        QVERIFY(added && removed);
        QCOMPARE(actionCount(*added), withOurs);
        QCOMPARE(added->count("quillbrook-lanternglass"), 1);
        // The space in the path makes the quotes necessary; %f stays outside them, for Thunar to
        // fill in.
        QVERIFY(added->contains("<command>'/opt/Quill brook/Lanternglass' %f</command>"));
        QCOMPARE(actionCount(*removed), withoutOurs);
        QVERIFY(!removed->contains("quillbrook-lanternglass"));
        // Adding ours and taking it out again gives back the user's file exactly, also where an
        // old one of ours was in it.
        if (!existing.isEmpty() && withoutOurs == 2)
            QCOMPARE(*LanternRegistration::mergedThunarActions(*added, std::nullopt), kTwoOfTheUsers);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("spaces") << "/opt/Quill brook/Lanternglass";
        QTest::newRow("shell characters") << "/tmp/a'b\"c$(touch x)`d`\\e/Lanternglass";
        QTest::newRow("percent") << "/tmp/100%/Lanternglass";
        QTest::newRow("vietnamese") << "/home/u/Ứng dụng/Lanternglass";
    }
    void quoting()
    {
        // The shell reads the quoted path back as one argument, exactly.
        QFETCH(QString, path);
        QProcess shell;
        // The path is an argument of printf, not its format, so a percent sign or backslash in it
        // is printed as it stands.
        shell.start("/bin/sh", {"-c", "printf '%s' " + LanternRegistration::shellQuoted(path)});
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), path);

        // The desktop entry's Exec key: no field code but ours, and the path unquotes to itself.
        const QString exec = LanternRegistration::desktopExecQuoted(path);
        // Finds a percent sign standing alone. In "100%%/" each has a neighbour, so nothing
        // matches; "100%/" would.
        QVERIFY(!exec.contains(QRegularExpression("(^|[^%])%[^%]")));
        QString unescaped = exec;
        // An Exec value is escaped twice. Four backslashes in the key become two here and one in
        // the loop below.
        unescaped.replace("%%", "%").replace("\\\\", "\\"); // the string level
        QVERIFY(unescaped.startsWith('"') && unescaped.endsWith('"'));
        QString inner = unescaped.mid(1, unescaped.size() - 2);
        QString back;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // Drops the backslash and takes the next character as it is, so an escaped backslash
            // is not read as the start of another escape.
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            back += inner[i];
        }
        QCOMPARE(back, path);
        QVERIFY(LanternRegistration::desktopEntryText(path).contains("Exec=" + exec + " %f\n"));
    }
};

QTEST_GUILESS_MAIN(LanternRegistrationTest)
#include "tst_LanternRegistration.moc"
