/*
 * Converts property lists to and from QVariant trees by way of libplist. Reading measures the raw
 * bytes first, has libplist build a node tree, copies that tree recursively into Qt values and
 * frees it. Writing goes the other way: a node tree is built from the value, a libplist writer
 * turns it into a buffer, and both are freed once the bytes are copied. No state is kept between
 * calls.
 */
#include "PropertyList.h"

#include "PlistDepth.h"

#include <QDateTime>
#include <plist/plist.h>

namespace qb::plist {
namespace {

// Property-list dates count seconds from 2001-01-01 UTC.
constexpr qint64 kAppleEpoch = 978307200;

// Copies the node and all below it; the node stays the caller's. It recurses once per level, so it
// relies on the depth check in parse. A type without a case gives an invalid QVariant.
QVariant fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return qint64(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_STRING: {
        char *s = nullptr;
        plist_get_string_val(node, &s);
        QString text = QString::fromUtf8(s);
        free(s);
        return text;
    }
    case PLIST_DATA: {
        char *d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        QByteArray data(d, qsizetype(len));
        free(d);
        return data;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Seconds and microseconds are both brought to milliseconds: sec 1 and usec 500000 give
        // 978307201500, one and a half seconds into 2001 UTC.
        return QDateTime::fromMSecsSinceEpoch((kAppleEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            list.append(fromNode(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null key marks the end of the dictionary. Each key before that is a copy to free
            // here, while the value still belongs to the dictionary.
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), fromNode(value));
            free(key);
        }
        free(it);
        return map;
    }
    default: return {};
    }
}

// The caller owns the node returned. Arrays and dictionaries take over the nodes added to them, so
// freeing the root frees the whole tree.
plist_t toNode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray d = value.toByteArray();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case QMetaType::QDateTime: {
        // Reverses the date case in fromNode: 978307201500 ms leaves 1500, split into 1 second and
        // 500000 microseconds. Before 2001 both parts are negative: -1500 gives -1 and -500000,
        // which still add up.
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kAppleEpoch * 1000;
        return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, toNode(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        // Held in a local because toMap returns a new map each time, and both iterators must come
        // from the same one.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value()));
        return dict;
    }
    default: return plist_new_string(value.toString().toUtf8().constData());
    }
}

} // namespace

std::optional<QVariant> parse(const QByteArray &bytes)
{
    // libplist and fromNode recurse once per level: a hostile file nested many thousand
    // levels deep would overflow the stack. libplist also copies an object once per reference,
    // so what the list expands to is bounded before it reads anything.
    if (!within(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    if (bytes.startsWith("bplist00"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    // Failure is told by the root alone, which is why it has to start as null.
    if (!root)
        return std::nullopt;
    QVariant value = fromNode(root);
    plist_free(root);
    return value;
}

namespace {

// Serializes through one of libplist's writers, which hand back a malloc'ed buffer.
template<typename Writer> QByteArray serialize(const QVariant &value, Writer write)
{
    plist_t root = toNode(value);
    char *bytes = nullptr;
    uint32_t len = 0;
    write(root, &bytes, &len);
    QByteArray out(bytes, qsizetype(len));
    free(bytes);
    plist_free(root);
    return out;
}

} // namespace

QByteArray toXml(const QVariant &value)
{
    return serialize(value, [](plist_t root, char **bytes, uint32_t *len) { plist_to_xml(root, bytes, len); });
}

QByteArray toBinary(const QVariant &value)
{
    return serialize(value, [](plist_t root, char **bytes, uint32_t *len) { plist_to_bin(root, bytes, len); });
}

} // namespace qb::plist
