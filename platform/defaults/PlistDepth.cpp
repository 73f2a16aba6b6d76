#include "PlistDepth.h"

#include <vector>

namespace qb::plist {
namespace {

// The nesting of an XML list, counted from its container tags. Empty forms (<array/>) do
// not nest; anything inside comments is counted too, which only errs on the safe side.
bool xmlDepthWithin(const QByteArray &bytes, int maxDepth)
{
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
        if (n == 0)
            continue;
        const char after = name[n];
        if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
            continue;
        if (closing) {
            --depth;
            continue;
        }
        const char *close = static_cast<const char *>(memchr(name, '>', size_t(end - name)));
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

    // Whether an object is a container, and the objects it refers to.
    Kind children(quint64 object, std::vector<quint64> &out) const
    {
        out.clear();
        const quint64 at = number(qsizetype(m_table + object * m_offsetSize), m_offsetSize);
        if (at >= quint64(m_bytes.size()))
            return Kind::malformed;
        const uchar marker = uchar(m_bytes[qsizetype(at)]);
        const int kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return Kind::scalar;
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
// is a loop; an object already finished is not walked twice.
bool binaryDepthWithin(const QByteArray &bytes, int maxDepth)
{
    BinaryList list(bytes);
    if (!list.readTrailer())
        return false;
    enum : char { unseen, onPath, done };
    std::vector<char> state(size_t(list.count()), unseen);
    struct Frame {
        quint64 object;
        std::vector<quint64> children;
        size_t next = 0;
    };
    std::vector<Frame> path;
    std::vector<quint64> children;
    // Only containers deepen the path, as in the XML count; every other object is finished at once.
    const auto enter = [&](quint64 object) {
        const BinaryList::Kind kind = list.children(object, children);
        if (kind == BinaryList::Kind::malformed)
            return false;
        if (kind == BinaryList::Kind::scalar) {
            state[size_t(object)] = done;
            return true;
        }
        state[size_t(object)] = onPath;
        path.push_back({object, std::move(children), 0});
        children = {};
        return int(path.size()) <= maxDepth;
    };
    if (!enter(list.top()))
        return false;
    while (!path.empty()) {
        Frame &frame = path.back();
        if (frame.next == frame.children.size()) {
            state[size_t(frame.object)] = done;
            path.pop_back();
            continue;
        }
        const quint64 child = frame.children[frame.next++];
        if (state[size_t(child)] == onPath)
            return false;
        if (state[size_t(child)] == unseen && !enter(child))
            return false;
    }
    return true;
}

} // namespace

bool depthWithin(const QByteArray &bytes, int maxDepth)
{
    if (bytes.startsWith("bplist00"))
        return binaryDepthWithin(bytes, maxDepth);
    return xmlDepthWithin(bytes, maxDepth);
}

} // namespace qb::plist
