#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace qb::test {

template<typename T> void appendBigEndian(QByteArray &out, T value)
{
    const T big = qToBigEndian(value);
    out.append(reinterpret_cast<const char *>(&big), sizeof big);
}

// A binary settings list of `keys` keys ("k0", "k1" …) whose values all refer to one text of
// `textBytes` letters: small on disk, `keys` times the text once read.
inline QByteArray sharedTextBinary(quint32 keys, quint32 textBytes)
{
    QByteArray out("bplist00");
    QList<quint32> offsets;
    // Object 0 the dictionary, 1 … keys its keys, keys + 1 the text.
    offsets << quint32(out.size());
    out.append(char(0xDF)).append(char(0x12));
    appendBigEndian(out, keys);
    for (quint32 i = 0; i < keys; ++i)
        appendBigEndian(out, i + 1);
    for (quint32 i = 0; i < keys; ++i)
        appendBigEndian(out, keys + 1);
    for (quint32 i = 0; i < keys; ++i) {
        offsets << quint32(out.size());
        const QByteArray name = "k" + QByteArray::number(i);
        out.append(char(0x50 | name.size())).append(name);
    }
    offsets << quint32(out.size());
    out.append(char(0x5F)).append(char(0x12));
    appendBigEndian(out, textBytes);
    out.append(QByteArray(qsizetype(textBytes), 'a'));
    const quint64 table = quint64(out.size());
    for (quint32 offset : offsets)
        appendBigEndian(out, offset);
    out.append(QByteArray(6, '\0'));
    out.append(char(4)).append(char(4));
    appendBigEndian(out, quint64(offsets.size()));
    appendBigEndian(out, quint64(0));
    appendBigEndian(out, table);
    return out;
}

// An XML settings list of `keys` keys, each holding an array of `items` true values.
inline QByteArray manyValuesXml(int keys, int items)
{
    QByteArray out = "<plist><dict>";
    const QByteArray array = "<array>" + QByteArray("<true/>").repeated(items) + "</array>";
    for (int i = 0; i < keys; ++i)
        out += "<key>k" + QByteArray::number(i) + "</key>" + array;
    return out + "</dict></plist>";
}

} // namespace qb::test
