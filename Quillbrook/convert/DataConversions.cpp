/*
 * Turns JSON, property lists and delimited tables into one another. convertData is the way in: CSV
 * to TSV and back is streamed by redelimitFile, while the other conversions load the whole file,
 * pass through convertBytes and are written out by writeResult. Ordered is the tree in the middle
 * for JSON work, and it is rebuilt as Sorted only where sorted keys are wanted. Failures travel
 * back as ConvertError values, and nothing is kept between calls.
 */
#include "DataConversions.h"

#include "DelimitedText.h"
#include "FileCategory.h"
#include "Loc.h"
#include "PropertyList.h"
#include "RouteSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QVariant>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace qb {
namespace {

using Ordered = nlohmann::ordered_json; // keeps the source's key order
using Sorted = nlohmann::json; // keys in code-point order

ConvertError error(const char *vietnamese)
{
    return ConvertError{LocalizedText{QString::fromUtf8(vietnamese)}};
}

// The last two arguments of parse() mean no callback and no exceptions, so bad text comes back as
// a discarded value. The text "null" is valid JSON and gives a null value, not an empty optional.
std::optional<Ordered> readJson(const QByteArray &bytes)
{
    Ordered value = Ordered::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Rebuilds the tree member by member, because the two JSON types store objects differently. Going
// from Ordered to Sorted is what sorts the keys at every depth: {"b":1,"a":2} becomes
// {"a":2,"b":1}.
template<typename From, typename To> To convertTree(const From &value)
{
    if (value.is_object()) {
        To object = To::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            object[it.key()] = convertTree<From, To>(it.value());
        return object;
    }
    if (value.is_array()) {
        To array = To::array();
        for (const auto &element : value)
            array.push_back(convertTree<From, To>(element));
        return array;
    }
    return To(value); // scalars copy across
}

// Forward slashes only ever stand inside strings in JSON text, so escaping them all is safe.
QByteArray escapeSlashes(const std::string &text)
{
    QByteArray out = QByteArray::fromStdString(text);
    // For example "a/b" is written as "a\/b", which JSON readers take as the same string.
    out.replace("/", "\\/");
    return out;
}

// Pretty (two-space indent, sorted keys) or compact (source order) JSON; nothing when a
// string is not valid UTF-8.
std::optional<QByteArray> writeJson(const Ordered &value, bool pretty)
{
    // dump() throws on bad UTF-8, so both calls sit inside the try and callers only have to test
    // the optional.
    try {
        if (pretty)
            return escapeSlashes(convertTree<Ordered, Sorted>(value).dump(2));
        return escapeSlashes(value.dump());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// Gives the bare text of one cell; quoting is left to writeDelimited. Strings are taken out before
// dump(), which would wrap them in JSON quotes. Null becomes an empty cell and true becomes 1. A
// nested value becomes compact JSON with sorted keys, so {"b":1,"a":[2]} fills its cell with
// {"a":[2],"b":1}.
QString cellText(const Ordered &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    try {
        if (value.is_structured())
            return QString::fromUtf8(escapeSlashes(convertTree<Ordered, Sorted>(value).dump()));
        return QString::fromStdString(value.dump());
    } catch (const nlohmann::json::exception &) {
        // A cell has no way to report failure, so invalid bytes are replaced with U+FFFD here
        // instead of failing the whole table.
        return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

// QString's own order compares UTF-16 units, which would put U+1F600 (stored as D83D DE00) before
// U+FF21. Comparing UCS-4 values puts it after. Normalizing first makes composed and decomposed
// forms of a letter rank equally.
bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// Chooses the records, then the columns, then fills the rows. An array of objects gives one row
// per object and a lone object gives one row. A bare scalar gives no records, leaving only the
// line of an empty header.
QString jsonToCSVText(const Ordered &value)
{
    std::vector<Ordered> records;
    // all_of is true for an empty array, so [] takes the first branch with no records.
    const bool allObjects
        = value.is_array() && std::all_of(value.begin(), value.end(), [](const Ordered &e) { return e.is_object(); });
    if (allObjects) {
        records.assign(value.begin(), value.end());
    } else if (value.is_object()) {
        records.push_back(value);
    } else if (value.is_array()) {
        // A mixed array such as [1,{"a":2}] gets a single column named "value", with the object
        // written as JSON in its cell.
        for (const Ordered &element : value)
            records.push_back(Ordered{{"value", element}});
    }

    QStringList header;
    // The header is the union of all keys: sorted within a record, but new keys of later records
    // go at the end. [{"b":1,"a":2},{"c":3,"a":4}] gives the columns a, b, c and the rows 2,1, and
    // 4,,3.
    for (const Ordered &record : records) {
        QStringList keys;
        for (auto it = record.begin(); it != record.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        std::sort(keys.begin(), keys.end(), codePointLess);
        for (const QString &key : keys) {
            if (!header.contains(key))
                header.append(key);
        }
    }
    DelimitedRows rows{header};
    for (const Ordered &record : records) {
        QStringList row;
        for (const QString &key : header) {
            const auto it = record.find(key.toStdString());
            // A missing key and a null value both end up as an empty cell, which keeps the row as
            // wide as the header.
            row.append(it == record.end() ? QString() : cellText(*it));
        }
        rows.append(row);
    }
    return writeDelimited(rows, QLatin1Char(','));
}

// Property lists have no null: nulls go, with the members and elements that held them.
std::optional<QVariant> jsonForPropertyList(const Ordered &value)
{
    switch (value.type()) {
    case Ordered::value_t::null: return std::nullopt;
    case Ordered::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (auto converted = jsonForPropertyList(it.value()))
                map.insert(QString::fromStdString(it.key()), *converted);
        }
        return map;
    }
    case Ordered::value_t::array: {
        QVariantList list;
        for (const Ordered &element : value) {
            if (auto converted = jsonForPropertyList(element))
                list.append(*converted);
        }
        return list;
    }
    case Ordered::value_t::boolean: return QVariant(value.get<bool>());
    case Ordered::value_t::number_integer: return QVariant(qint64(value.get<std::int64_t>()));
    // The parser gives this type to non-negative integers, so a plain 5 lands here too. Values
    // above 9223372036854775807 do not fit qint64 and become doubles, which may round them:
    // 18446744073709551615 turns into 18446744073709551616.
    case Ordered::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        return n <= std::uint64_t(std::numeric_limits<qint64>::max()) ? QVariant(qint64(n)) : QVariant(double(n));
    }
    case Ordered::value_t::number_float: return QVariant(value.get<double>());
    case Ordered::value_t::string: return QVariant(QString::fromStdString(value.get<std::string>()));
    default: return std::nullopt;
    }
}

// JSON has no dates or bytes: dates become ISO 8601 text in UTC, bytes Base64.
Ordered propertyListForJSON(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        Ordered object = Ordered::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = propertyListForJSON(it.value());
        return object;
    }
    case QMetaType::QVariantList: {
        Ordered array = Ordered::array();
        for (const QVariant &element : value.toList())
            array.push_back(propertyListForJSON(element));
        return array;
    }
    // Qt::ISODate leaves out milliseconds. A time of 07:00 at UTC+7 is written as 00:00:00 with a
    // trailing Z.
    case QMetaType::QDateTime: return value.toDateTime().toUTC().toString(Qt::ISODate).toStdString();
    case QMetaType::QByteArray: return value.toByteArray().toBase64().toStdString();
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int: return std::int64_t(value.toLongLong());
    // Unsigned values have their own branch so that those above the signed 64-bit maximum keep
    // their value.
    case QMetaType::ULongLong:
    case QMetaType::UInt: return std::uint64_t(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    // Strings are handled here as well. A type that QVariant cannot turn into text ends up as an
    // empty string.
    default: return value.toString().toStdString();
    }
}

// Cells stay strings, so 1 becomes "1" and no number is guessed. The first row names the members:
// with the header a,b a row holding just 1 gives {"a":"1","b":""}. Cells beyond the header are
// dropped, a repeated column name keeps the last cell, and a header alone gives [].
Ordered objectsFromRows(const DelimitedRows &rows)
{
    Ordered array = Ordered::array();
    for (const auto &record : rowsToObjects(rows)) {
        Ordered object = Ordered::object();
        for (auto it = record.begin(); it != record.end(); ++it)
            object[it.key().toStdString()] = it.value().toStdString();
        array.push_back(object);
    }
    return array;
}

struct Converted {
    QByteArray bytes;
    // Not owned: it must point to a string literal, as it is read after convertBytes has returned.
    const char *extension;
};

// A text table is decoded a piece at a time: beside its bytes it holds only the output.
ConvertResult<Converted> convertBytes(QByteArray input, DataConv conversion, bool tabSource)
{
    // Parsing waits until a case asks for it, because the input may be a table or a property list
    // instead of JSON.
    const auto parsed = [&]() { return readJson(input); };
    const auto pretty = [](const Ordered &value, const char *ext) -> ConvertResult<Converted> {
        if (auto bytes = writeJson(value, true))
            return Converted{*bytes, ext};
        return error("Không ghi được JSON");
    };
    switch (conversion) {
    case DataConv::jsonToPlist: {
        const auto json = parsed();
        if (!json)
            return error("JSON không hợp lệ");
        const auto value = jsonForPropertyList(*json);
        if (!value)
            return error("JSON rỗng hoặc chỉ chứa null");
        const QByteArray xml = plist::toXml(*value);
        // toXml() signals failure with an empty result, so this must be tested before the bytes
        // are handed on.
        if (xml.isEmpty())
            return error("JSON này không chuyển được sang plist");
        return Converted{xml, "plist"};
    }
    case DataConv::plistToJSON: {
        const auto value = plist::parse(input);
        if (!value)
            return error("Không đọc được plist");
        return pretty(propertyListForJSON(*value), "json");
    }
    case DataConv::jsonToCSV: {
        const auto json = parsed();
        if (!json)
            return error("JSON không hợp lệ");
        return Converted{jsonToCSVText(*json).toUtf8(), "csv"};
    }
    case DataConv::csvToJSON: {
        // This conversion serves both kinds of table, and the source's extension decides the
        // delimiter, not its contents.
        const QChar delimiter = tabSource ? QLatin1Char('\t') : QLatin1Char(',');
        return pretty(objectsFromRows(readDelimited(input, delimiter)), "json");
    }
    case DataConv::csvToTSV: return Converted{redelimit(input, QLatin1Char(','), QLatin1Char('\t')), "tsv"};
    case DataConv::tsvToCSV: return Converted{redelimit(input, QLatin1Char('\t'), QLatin1Char(',')), "csv"};
    case DataConv::jsonPretty:
    case DataConv::jsonMinify: {
        const auto json = parsed();
        if (!json)
            return error("JSON không hợp lệ");
        // The two cases differ only in this flag: pretty sorts and indents, minify keeps the
        // source order on one line.
        if (auto bytes = writeJson(*json, conversion == DataConv::jsonPretty))
            return Converted{*bytes, "json"};
        return error("Không ghi được JSON");
    }
    }
    return error("Không ghi được JSON");
}

} // namespace

// A text table is read from the file and written to the result a piece at a time.
ConvertResult<Produced> redelimitFile(QFile &file, const QString &jobFolder, const QString &name, QChar from, QChar to)
{
    const QString path = QDir(jobFolder).filePath(name);
    // QSaveFile collects the output aside and puts it at the path only on commit(), so a run that
    // breaks off leaves no partial result there.
    QSaveFile result(path);
    if (!result.open(QIODevice::WriteOnly))
        return error("Không ghi được file kết quả");
    // The file is read twice, once to find out whether it is UTF-8 and once for the rows, so it
    // must be seekable. An empty table still produces a single line feed.
    if (!redelimit(file, result, from, to)) {
        result.cancelWriting();
        return result.error() == QFileDevice::NoError ? error("Không đọc được file") : error("Không ghi được file kết quả");
    }
    // Write errors held back by buffering can surface here, so success is claimed only after this
    // call.
    if (!result.commit())
        return error("Không ghi được file kết quả");
    return Produced{path, name};
}

ConvertResult<Produced> convertData(const QString &source, const QString &jobFolder, DataConv conversion)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return error("Không đọc được file");
    // These two return before readAll() below, which keeps a large table from being loaded whole.
    if (conversion == DataConv::csvToTSV || conversion == DataConv::tsvToCSV) {
        // One flag sets the extension and both delimiters, so they cannot disagree: to tabs means
        // reading commas and writing ".tsv".
        const bool toTabs = conversion == DataConv::csvToTSV;
        return redelimitFile(file, jobFolder, fileBaseName(source) + QLatin1String(toTabs ? ".tsv" : ".csv"),
                             toTabs ? QLatin1Char(',') : QLatin1Char('\t'), toTabs ? QLatin1Char('\t') : QLatin1Char(','));
    }
    QByteArray input = file.readAll();
    file.close();
    // Only the csvToJSON case looks at this; the others ignore it.
    const bool tabSource = pathExtension(source) == QLatin1String("tsv");
    const auto converted = convertBytes(std::move(input), conversion, tabSource);
    if (!converted)
        return converted.error();
    // The extension comes from the conversion that ran, so the name always fits the bytes.
    return writeResult(jobFolder, fileBaseName(source) + QLatin1Char('.') + QLatin1String(converted.value().extension),
                       converted.value().bytes);
}

} // namespace qb
