#include "PlistDepth.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace qb::plist {
namespace {

// Whether `name` starts with a value element's name (key, string, true …) ended by `end`.
bool isValueTag(const char *name, const char *end)
{
    static const char *const names[] = {"key", "string", "data", "date", "integer", "real", "true", "false"};
    for (const char *word : names) {
        const qsizetype n = qsizetype(strlen(word));
        if (end - name > n && qstrncmp(name, word, uint(n)) == 0) {
            const char after = name[n];
            if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r')
                return true;
        }
    }
    return false;
}

// The nesting of an XML list, counted from its container tags, and its objects, counted from
// its opening tags. Empty forms (<array/>) do not nest; anything inside comments is counted
// too, which only errs on the safe side. XML has no references: its texts never decode to more
// bytes than the file holds.
bool xmlWithin(const QByteArray &bytes, const Limits &limits)
{
    if (quint64(bytes.size()) > limits.bytes)
        return false;
    const int maxDepth = limits.depth;
    quint64 objects = 0;
    int depth = 0;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    for (; p < end; ++p) {
        if (*p != '<')
            continue;
        const bool closing = p + 1 < end && p[1] == '/';
        const char *name = p + (closing ? 2 : 1);
        const auto startsWith
            = [&](const char *word, int n) { return end - name > n && qstrncmp(name, word, uint(n)) == 0; };
        const int n = startsWith("array", 5) ? 5 : startsWith("dict", 4) ? 4 : 0;
        if (n == 0) {
            if (!closing && isValueTag(name, end) && ++objects > limits.objects)
                return false;
            continue;
        }
        const char after = name[n];
        if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
            continue;
        if (closing) {
            --depth;
            continue;
        }
        const char *close = static_cast<const char *>(memchr(name, '>', size_t(end - name)));
        if (++objects > limits.objects)
            return false;
        if (close && close[-1] == '/')
            continue;
        if (++depth > maxDepth)
            return false;
    }
    return true;
}

class BinaryList
{
public:
    explicit BinaryList(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    bool readTrailer()
    {
        if (m_bytes.size() < 8 + 32)
            return false;
        const qsizetype t = m_bytes.size() - 32;
        m_offsetSize = uchar(m_bytes[t + 6]);
        m_refSize = uchar(m_bytes[t + 7]);
        m_count = number(t + 8, 8);
        m_top = number(t + 16, 8);
        m_table = number(t + 24, 8);
        const bool sizesOk = m_offsetSize >= 1 && m_offsetSize <= 8 && m_refSize >= 1 && m_refSize <= 8;
        return sizesOk && m_count > 0 && m_top < m_count && m_table < quint64(t)
            && m_count <= (quint64(t) - m_table) / m_offsetSize;
    }

    quint64 count() const { return m_count; }
    quint64 top() const { return m_top; }

    enum class Kind { malformed, scalar, container };

    // Whether an object is a container, and the objects it refers to; for any other object the
    // bytes it reads as (a text's or data's length, 8 for a number or date).
    Kind inspect(quint64 object, std::vector<quint64> &out, quint64 &ownBytes) const
    {
        out.clear();
        ownBytes = 0;
        const quint64 at = number(qsizetype(m_table + object * m_offsetSize), m_offsetSize);
        if (at >= quint64(m_bytes.size()))
            return Kind::malformed;
        const uchar marker = uchar(m_bytes[qsizetype(at)]);
        const int kind = marker >> 4;
        const bool sized = kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0x7;
        if (kind != 0xA && kind != 0xC && kind != 0xD && !sized) {
            ownBytes = 8;
            return Kind::scalar;
        }
        quint64 length = marker & 0x0F;
        quint64 refs = at + 1;
        if (length == 0x0F) {
            if (refs >= quint64(m_bytes.size()))
                return Kind::malformed;
            const uchar intMarker = uchar(m_bytes[qsizetype(refs)]);
            const int width = 1 << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || width > 8 || refs + 1 + width > quint64(m_bytes.size()))
                return Kind::malformed;
            length = number(qsizetype(refs + 1), width);
            refs += 1 + width;
        }
        if (sized) {
            // UTF-16 text counts two bytes a unit; the length is not trusted past the file.
            ownBytes = std::min<quint64>(length, quint64(m_bytes.size())) * (kind == 0x6 ? 2 : 1);
            return Kind::scalar;
        }
        const quint64 total = kind == 0xD ? length * 2 : length;
        if (length > quint64(m_bytes.size()) || refs + total * m_refSize > quint64(m_bytes.size()))
            return Kind::malformed;
        out.reserve(size_t(total));
        for (quint64 i = 0; i < total; ++i) {
            const quint64 child = number(qsizetype(refs + i * m_refSize), m_refSize);
            if (child >= m_count)
                return Kind::malformed;
            out.push_back(child);
        }
        return Kind::container;
    }

private:
    quint64 number(qsizetype at, int width) const
    {
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | uchar(m_bytes[at + i]);
        return v;
    }

    const QByteArray &m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
};

// Depth-first walk with an explicit stack: an object on the current path that is met again
// is a loop; an object already finished is not walked twice, but what it expands to is counted
// at every reference.
bool binaryWithin(const QByteArray &bytes, const Limits &limits)
{
    BinaryList list(bytes);
    if (!list.readTrailer())
        return false;
    enum : char { unseen, onPath, done };
    std::vector<char> state(size_t(list.count()), unseen);
    // What each finished object expands to, held just past the limits so sums cannot overflow.
    std::vector<quint64> objects(size_t(list.count()), 0);
    std::vector<quint64> sizes(size_t(list.count()), 0);
    struct Frame {
        quint64 object;
        std::vector<quint64> children;
        size_t next = 0;
    };
    std::vector<Frame> path;
    std::vector<quint64> children;
    // Only containers deepen the path, as in the XML count; every other object is finished at once.
    const auto enter = [&](quint64 object) {
        quint64 ownBytes = 0;
        const BinaryList::Kind kind = list.inspect(object, children, ownBytes);
        if (kind == BinaryList::Kind::malformed)
            return false;
        if (kind == BinaryList::Kind::scalar) {
            state[size_t(object)] = done;
            objects[size_t(object)] = 1;
            sizes[size_t(object)] = std::min(ownBytes, limits.bytes + 1);
            return true;
        }
        state[size_t(object)] = onPath;
        path.push_back({object, std::move(children), 0});
        children = {};
        return int(path.size()) <= limits.depth;
    };
    const auto finish = [&](const Frame &frame) {
        quint64 count = 1;
        quint64 size = 0;
        for (const quint64 child : frame.children) {
            count = std::min(count + objects[size_t(child)], limits.objects + 1);
            size = std::min(size + sizes[size_t(child)], limits.bytes + 1);
        }
        state[size_t(frame.object)] = done;
        objects[size_t(frame.object)] = count;
        sizes[size_t(frame.object)] = size;
        return count <= limits.objects && size <= limits.bytes;
    };
    if (!enter(list.top()))
        return false;
    while (!path.empty()) {
        Frame &frame = path.back();
        if (frame.next == frame.children.size()) {
            if (!finish(frame))
                return false;
            path.pop_back();
            continue;
        }
        const quint64 child = frame.children[frame.next++];
        if (state[size_t(child)] == onPath)
            return false;
        if (state[size_t(child)] == unseen && !enter(child))
            return false;
    }
    return objects[size_t(list.top())] <= limits.objects && sizes[size_t(list.top())] <= limits.bytes;
}

} // namespace

bool within(const QByteArray &bytes, const Limits &limits)
{
    if (bytes.startsWith("bplist00"))
        return binaryWithin(bytes, limits);
    return xmlWithin(bytes, limits);
}

bool depthWithin(const QByteArray &bytes, int maxDepth)
{
    constexpr quint64 unbounded = std::numeric_limits<quint64>::max() - 1;
    return within(bytes, {maxDepth, unbounded, unbounded});
}

} // namespace qb::plist
