/*
 * Checks the conversions between JSON, property lists, CSV and TSV down to the exact bytes, first
 * by calling them directly and then through a whole batch run. The table-driven slots write the
 * input under work, convert into a separate job folder, and compare the proposed name and the
 * bytes read back, or the error message. The last slots test the delimited-text helpers, requiring
 * that reading in pieces of any listed size gives the same rows as parsing the whole text at once.
 */
#include "DataConversions.h"
#include "DelimitedText.h"
#include "FileConverter.h"
#include "Loc.h"
#include "PropertyList.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <future>

using namespace qb;

// Lets a DataConv travel through the QVariant-based test columns. The macro has to stand outside
// any namespace, hence the qualified name.
Q_DECLARE_METATYPE(qb::DataConv)

namespace {

// A file that cannot be opened and an empty one both give an empty array, so callers check the
// conversion's result before they trust the bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pairs the conversion's answer with the bytes of its temporary file. On failure the output stays
// empty.
struct Run {
    ConvertResult<Produced> result;
    QByteArray output;
};

// Source and job folders are kept apart, so whatever lies in job afterwards was put there by the
// conversion.
Run convertData(const test::TestEnvironment &env, const QString &name, const QByteArray &input, DataConv conversion)
{
    const QString source = env.path("work/" + name);
    test::writeFile(source, input);
    QDir().mkpath(env.path("job"));
    // Calls the three-argument function in qb. This helper has the same name and hides it from
    // ordinary lookup, but the DataConv argument brings it back through argument-dependent lookup.
    const auto result = convertData(source, env.path("job"), conversion);
    return {result, result ? readBytes(result.value().temp) : QByteArray()};
}

} // namespace

class DataConversionsTest : public QObject
{
    Q_OBJECT
private slots:
    void textResults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<DataConv>("conversion");
        QTest::addColumn<QString>("resultName");
        QTest::addColumn<QByteArray>("output"); // or the message, when resultName is empty

        const auto row = [](const char *tag, const char *name, const QByteArray &input, DataConv conversion,
                            const char *resultName, const QByteArray &output) {
            QTest::newRow(tag) << QString(name) << input << conversion << QString(resultName) << output;
        };
        // An empty result name marks a row that must fail. The message is given in its source
        // wording and passed through localized(), so it is compared in the current language.
        const auto fails
            = [](const char *tag, const char *name, const QByteArray &input, DataConv conversion, const char *message) {
                  QTest::newRow(tag) << QString(name) << input << conversion << QString()
                                     << localized(QString::fromUtf8(message)).toUtf8();
              };
        using D = DataConv;
        // Valid JSON, but a property list has no null, so a document that is only null has nothing
        // to store and gets its own message.
        fails("null-only JSON to plist", "a.json", "null", D::jsonToPlist, "JSON rỗng hoặc chỉ chứa null");
        fails("invalid JSON to plist", "a.json", "{oops", D::jsonToPlist, "JSON không hợp lệ");
        fails("not a plist", "a.plist", "not a property list", D::plistToJSON, "Không đọc được plist");
        fails("invalid JSON to CSV", "a.json", "[1,", D::jsonToCSV, "JSON không hợp lệ");
        fails("invalid JSON pretty", "a.json", "", D::jsonPretty, "JSON không hợp lệ");
        fails("invalid JSON compact", "a.json", "{'a':1}", D::jsonMinify, "JSON không hợp lệ");

        // A lone object is treated as one row with its keys sorted as columns.
        row("JSON to CSV sorts one object's keys", "a.json", R"({"b":1,"a":"x"})", D::jsonToCSV, "a.csv", "a,b\nx,1\n");
        // Columns are collected object by object, and the keys new in each object are added in
        // sorted order: b from the first, then a and c from the second. A key that an object lacks
        // leaves its cell empty.
        row("JSON to CSV columns in order of appearance", "a.json", R"([{"b":1},{"c":3,"a":2}])", D::jsonToCSV, "a.csv",
            "b,a,c\n1,,\n,2,3\n");
        // The first object gives a and b, the second only adds c. Its row is then a=4, no b, c=3,
        // written as "4,,3".
        row("JSON to CSV sorted groups", "a.json", R"([{"b":1,"a":2},{"c":3,"a":4}])", D::jsonToCSV, "a.csv",
            "a,b,c\n2,1,\n4,,3\n");
        // Keys sort by character code, where B (66) comes before a (97).
        row("JSON to CSV upper case sorts first", "a.json", R"({"a":1,"B":2})", D::jsonToCSV, "a.csv", "B,a\n2,1\n");
        row("JSON to CSV of plain numbers", "a.json", "[1,2.5]", D::jsonToCSV, "a.csv", "value\n1\n2.5\n");
        // One element that is not an object turns the whole list into a single "value" column. The
        // object becomes compact JSON in its cell, and its quotes are doubled by the CSV writer.
        row("JSON to CSV of a mixed list", "a.json", R"([{"a":1},2])", D::jsonToCSV, "a.csv",
            "value\n\"{\"\"a\"\":1}\"\n2\n");
        row("JSON to CSV nested list cell", "a.json", R"({"k":["x",2]})", D::jsonToCSV, "a.csv",
            "k\n\"[\"\"x\"\",2]\"\n");
        row("JSON to CSV nested object keys sorted and slashes escaped", "a.json", R"({"o":{"q":"a/b","p":1}})",
            D::jsonToCSV, "a.csv", "o\n\"{\"\"p\"\":1,\"\"q\"\":\"\"a\\/b\"\"}\"\n");
        // Null gives an empty cell, true gives 1 and false 0. Text at this level is written
        // plainly, so its slash is not escaped as it is within a nested JSON cell.
        row("JSON to CSV null, booleans and text", "a.json", R"({"n":null,"t":true,"f":false,"u":"a/b, c"})",
            D::jsonToCSV, "a.csv", "f,n,t,u\n0,,1,\"a/b, c\"\n");
        // A value that is neither list nor object yields no rows, the same as an empty list, and
        // the file is then a single line feed.
        row("JSON to CSV of a top-level number", "a.json", "5", D::jsonToCSV, "a.csv", "\n");
        row("JSON to CSV of an empty list", "a.json", "[]", D::jsonToCSV, "a.csv", "\n");

        row("CSV with a header only", "t.csv", "name,age\n", D::csvToJSON, "t.json", "[]");
        // Surplus fields are dropped and absent ones become empty strings, so the objects share
        // the same keys. Values stay text: 12 is written as "12".
        row("CSV ragged rows stay text", "t.csv", "name,age\nAn,12,extra\nBình\n", D::csvToJSON, "t.json",
            "[\n  {\n    \"age\": \"12\",\n    \"name\": \"An\"\n  },\n  {\n    \"age\": \"\",\n"
            "    \"name\": \"Bình\"\n  }\n]");
        row("TSV given to CSV to JSON splits at tabs", "t.tsv", "a\tb\n1\t2,3\n", D::csvToJSON, "t.json",
            "[\n  {\n    \"a\": \"1\",\n    \"b\": \"2,3\"\n  }\n]");
        // Left in place, the mark would become part of the first column's name.
        row("byte-order mark dropped", "t.csv", "\xEF\xBB\xBFname\nx\n", D::csvToJSON, "t.json",
            "[\n  {\n    \"name\": \"x\"\n  }\n]");
        // The byte E9 followed by a line feed is not valid UTF-8, so the input is read as Latin-1,
        // where E9 is é.
        row("Latin-1 input", "t.csv", "caf\xE9\nx\n", D::csvToJSON, "t.json", "[\n  {\n    \"café\": \"x\"\n  }\n]");
        row("repeated header keeps the last column", "t.csv", "a,a\n1,2\n", D::csvToJSON, "t.json",
            "[\n  {\n    \"a\": \"2\"\n  }\n]");

        // Quoting is decided anew for the target delimiter: a comma is harmless between tabs, and
        // a tab inside a field needs quotes that CSV did not require.
        row("quoted comma needs no quotes in TSV", "t.csv", "a,\"b,c\",d\n", D::csvToTSV, "t.tsv", "a\tb,c\td\n");
        row("tab inside a field is quoted in TSV", "t.csv", "a,\"x\ty\"\n", D::csvToTSV, "t.tsv", "a\t\"x\ty\"\n");
        row("doubled quotes survive", "t.csv", "x,\"say \"\"hi\"\"\",z\n", D::csvToTSV, "t.tsv",
            "x\t\"say \"\"hi\"\"\"\tz\n");
        row("quoted line break", "t.csv", "\"a\nb\",c\n", D::csvToTSV, "t.tsv", "\"a\nb\"\tc\n");
        row("no final line feed", "t.csv", "a,b", D::csvToTSV, "t.tsv", "a\tb\n");
        // CRLF and a lone CR each end one row and are written as a plain line feed.
        row("carriage-return line ends", "t.csv", "a,b\r\nc,d\rx,y\r\n", D::csvToTSV, "t.tsv", "a\tb\nc\td\nx\ty\n");
        row("empty line in the middle", "t.csv", "a\n\nb\n", D::csvToTSV, "t.tsv", "a\n\nb\n");
        // The rest of the input, line break included, becomes one field, and the writer closes its
        // quotes.
        row("unterminated quote runs to the end", "t.csv", "a,\"b,c\nd", D::csvToTSV, "t.tsv", "a\t\"b,c\nd\"\n");
        row("empty file", "t.csv", "", D::csvToTSV, "t.tsv", "\n");
        row("TSV to CSV quotes commas", "t.tsv", "a\tb,c\n", D::tsvToCSV, "t.csv", "a,\"b,c\"\n");
        row("TSV to CSV round trip of quotes", "t.tsv", "x\t\"say \"\"hi\"\"\"\tz\n", D::tsvToCSV, "t.csv",
            "x,\"say \"\"hi\"\"\",z\n");

        row("pretty JSON sorts keys and escapes slashes", "notes.json",
            R"({"b":[1,{"y":"a/b","x":null}],"a":true,"c":{}})", D::jsonPretty, "notes.json",
            "{\n  \"a\": true,\n  \"b\": [\n    1,\n    {\n      \"x\": null,\n      \"y\": \"a\\/b\"\n    }\n"
            "  ],\n  \"c\": {}\n}");
        // Unlike the pretty form, b stays before a, so compacting must not pass through a map that
        // sorts its keys. Spaces go, and slashes are escaped here as well.
        row("compact JSON keeps the source order", "notes.json", "{ \"b\" : 1,\n \"a\" : [ \"a/b\", 2.5 ] }",
            D::jsonMinify, "notes.json", "{\"b\":1,\"a\":[\"a\\/b\",2.5]}");
        row("compact JSON fragment", "notes.json", " \"x\" ", D::jsonMinify, "notes.json", "\"x\"");
        row("pretty JSON keeps Unicode", "notes.json", R"(["Đợt 1"])", D::jsonPretty, "notes.json",
            "[\n  \"Đợt 1\"\n]");
    }
    void textResults()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, input);
        QFETCH(DataConv, conversion);
        QFETCH(QString, resultName);
        QFETCH(QByteArray, output);
        test::TestEnvironment env;
        const Run run = convertData(env, name, input, conversion);
        // A failed conversion must also leave the job folder empty, with no partial file behind.
        if (resultName.isEmpty()) {
            QVERIFY(!run.result);
            QCOMPARE(run.result.error().message.text().toUtf8(), output);
            QVERIFY(QDir(env.path("job")).isEmpty());
            return;
        }
        // The conditional asks for error() only when there is one.
        QVERIFY2(run.result, qPrintable(run.result ? QString() : run.result.error().message.text()));
        QCOMPARE(run.result.value().name, resultName);
        // The temporary file lies in the job folder under a path of its own, while name carries
        // the file name meant for the user.
        QCOMPARE(QFileInfo(run.result.value().temp).absolutePath(), env.path("job"));
        QCOMPARE(run.output, output);
    }

    void propertyLists_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("nulls dropped from lists") << QByteArray("[1,null,2]") << QVariant(QVariantList{1LL, 2LL});
        // Dropping the null leaves an empty object, which is still a valid property list, unlike a
        // document that is null by itself.
        QTest::newRow("object whose only member is null") << QByteArray(R"({"a":null})") << QVariant(QVariantMap{});
        QTest::newRow("types kept") << QByteArray(R"({"t":true,"n":-3,"r":1.5,"s":"x","l":[],"o":{"k":[null]}})")
                                    << QVariant(QVariantMap{{"t", true},
                                                            {"n", -3LL},
                                                            {"r", 1.5},
                                                            {"s", "x"},
                                                            {"l", QVariantList{}},
                                                            {"o", QVariantMap{{"k", QVariantList{}}}}});
    }
    void propertyLists()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        test::TestEnvironment env;
        const Run run = convertData(env, "data.json", json, DataConv::jsonToPlist);
        QVERIFY(run.result);
        QCOMPARE(run.result.value().name, QString("data.plist"));
        QVERIFY(run.output.startsWith("<?xml"));
        // Parsing the output back compares values and types, so the layout of the XML does not
        // matter.
        QCOMPARE(plist::parse(run.output), std::optional<QVariant>(expected));
    }

    void propertyListToJSON()
    {
        test::TestEnvironment env;
        // 07:00 at seven hours ahead of UTC is midnight UTC, the time expected below. The byte
        // array needs its length given, because it begins with a zero byte that would otherwise
        // end it.
        const QVariantMap value{
            {"when", QDateTime(QDate(2001, 1, 1), QTime(7, 0), QTimeZone(3600 * 7))},
            {"bytes", QByteArray("\x00\x01\x02\xff", 4)},
            {"list", QVariantList{1LL, "a/b"}},
        };
        // XML and binary input must give the same JSON, so the format has to be recognised from
        // the content.
        for (const QByteArray &bytes : {plist::toXml(value), plist::toBinary(value)}) {
            const Run run = convertData(env, "Info.plist", bytes, DataConv::plistToJSON);
            QVERIFY(run.result);
            QCOMPARE(run.result.value().name, QString("Info.json"));
            // The four bytes are Base64 text in JSON, and its slash is escaped like one in any
            // other string. The replacement puts that backslash into the expected value.
            QCOMPARE(run.output,
                     QByteArray("{\n  \"bytes\": \"AAEC/w==\",\n  \"list\": [\n    1,\n    \"a\\/b\"\n  ],\n"
                                "  \"when\": \"2001-01-01T00:00:00Z\"\n}")
                         .replace("AAEC/w==", "AAEC\\/w=="));
        }
    }

    // The job folder exists, so the missing source is the only cause left for the failure.
    void unreadableSource()
    {
        test::TestEnvironment env;
        QDir().mkpath(env.path("job"));
        const auto result = convertData(env.path("work/missing.json"), env.path("job"), DataConv::jsonPretty);
        QVERIFY(!result);
        QCOMPARE(result.error().message.text(), localized("Không đọc được file"));
    }

    void throughTheRun()
    {
        test::TestEnvironment env;
        const QString json = env.path("work/notes.json");
        const QString csv = env.path("work/table.csv");
        QVERIFY(test::writeFile(json, R"({"b":1,"a":2})"));
        QVERIFY(test::writeFile(csv, "a,b\n1,2\n"));
        // Finds the preset by identifier and runs the batch on another thread. get() waits for the
        // end, so the locals captured by reference outlive their use.
        const auto run = [](const QString &id, const QString &source) {
            ConvertPreset preset;
            for (const ConvertPreset &candidate : ConvertPreset::all()) {
                if (candidate.id == id)
                    preset = candidate;
            }
            return std::async(std::launch::async,
                              [&] { return convertBatch(preset, {source}, {}, ProgressReporter()); })
                .get();
        };
        // Each entry is a preset and the file it must produce. The two JSON-to-JSON presets carry
        // a suffix, because notes.json is already the source in the same folder.
        const QStringList expected = {"da.pretty=notes-pretty.json",
                                      "da.min=notes-min.json",
                                      "da.plist=notes.plist",
                                      "da.csv=notes.csv",
                                      "sp.tsv=table.tsv",
                                      "sp.json=table.json"};
        for (const QString &pair : expected) {
            const QString id = pair.section('=', 0, 0);
            // The spreadsheet presets take the CSV file and the data presets the JSON one. Outputs
            // are expected beside their source.
            const ConvertOutcome outcome = run(id, id.startsWith("sp.") ? csv : json);
            QCOMPARE(outcome.outputs, QStringList{env.path("work/" + pair.section('=', 1))});
        }
    }

    void delimitedHelpers()
    {
        QVERIFY(containsCharacter("a,b", ","));
        // Matching goes by whole visible characters: a comma followed by a combining accent forms
        // one cluster and is not a delimiter.
        QVERIFY(!containsCharacter(QString(",") + QChar(0x0301), ",")); // a comma carrying an accent
        QVERIFY(!containsCharacter("", ","));
        // An empty line is a row with one empty field, not a row without fields, which is why it
        // survives being written again.
        QCOMPARE(parseDelimited("a,b\n\nc", QLatin1Char(',')), (DelimitedRows{{"a", "b"}, {""}, {"c"}}));
        // Quotes may open in the middle of a field. The comma between them is then text, and the
        // quotes themselves are dropped, giving abc,de.
        QCOMPARE(parseDelimited("ab\"c,d\"e\n", QLatin1Char(',')), (DelimitedRows{{"abc,de"}}));
        QCOMPARE(writeDelimited({}, QLatin1Char(',')), QString("\n"));
        QCOMPARE(rowsToObjects({{"a"}}), (QList<QMap<QString, QString>>{}));
    }

    // Bytes read a piece at a time give the rows of the whole text decoded at once, wherever the
    // pieces end: inside a character's bytes, a cluster, a line break, a doubled quote.
    void delimitedPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("piece");
        // Packs the awkward cases into 45 bytes: characters of two to four bytes, a doubled quote,
        // a CRLF within quotes and one ending a row, and a lone CR at the end.
        const QByteArray utf8 = "\xEF\xBB\xBF" // a byte-order mark, dropped
                                "T\xC3\xAAn,\"L\xC6\xB0\xE1\xBB\xA3ng \"\"A\"\"\r\nx\",\xF0\x9F\x98\x80\r\n"
                                "e\xCC\x81,\xEF\xBB\xBF,\xCC\x81\r"; // a comma carrying an accent is no delimiter
        // The only byte that breaks UTF-8 comes near the end, when small pieces have long been
        // decoded. The whole input must still come out as Latin-1, including the three mark bytes
        // as characters.
        const QByteArray latin1 = utf8.repeated(3) + "caf\xE9\n"; // not UTF-8 only after the first pieces
        QString text = QString::fromUtf8(utf8.repeated(3));
        // Only the mark at the very start is dropped. Those that begin the second and third copies
        // are ordinary text and stay.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Size 1 splits each multi-byte character and each CRLF. Even 64 cannot hold the 135 bytes
        // at once, so several pieces are read in each case.
        for (const int piece : {1, 2, 3, 5, 7, 64}) {
            QTest::addRow("UTF-8, pieces of %d", piece) << utf8.repeated(3) << text << piece;
            QTest::addRow("Latin-1, pieces of %d", piece) << latin1 << QString::fromLatin1(latin1) << piece;
        }
    }
    void delimitedPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, piece);
        DelimitedRows rows;
        forEachDelimitedRowOfBytes(
            bytes, QLatin1Char(','), [&rows](const QStringList &row) { rows.append(row); }, piece);
        QCOMPARE(rows, parseDelimited(text, QLatin1Char(',')));
        // The expected text comes from the parser and writer that work on the whole input, so the
        // piecewise versions are held to their result.
        const QByteArray tabs = writeDelimited(parseDelimited(text, QLatin1Char(',')), QLatin1Char('\t')).toUtf8();
        QCOMPARE(redelimit(bytes, QLatin1Char(','), QLatin1Char('\t'), piece), tabs);
        // From one device to another, as a file is converted.
        QBuffer in(&bytes), out;
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // The device version must write the same bytes as the one that returns an array.
        QVERIFY(redelimit(in, out, QLatin1Char(','), QLatin1Char('\t'), piece));
        QCOMPARE(out.data(), tabs);
    }
};

// No display is needed, since these conversions work on files and text alone.
QTEST_GUILESS_MAIN(DataConversionsTest)
#include "tst_DataConversions.moc"
