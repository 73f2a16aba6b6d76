/*
 * Paths are carried here between file system bytes, QString and URLs without losing names that are
 * not valid UTF-8. pathFromBytes stores each undecodable byte as a lone low surrogate, and
 * pathToBytes turns it back into the same byte; the URL functions build on this pair, while
 * readableName and shownName make one-way text for display. The other functions standardise and
 * compare paths as text, and open folders whose path is too long for one call.
 */
#include "IndexPaths.h"

#include "AppPaths.h"

#include <QDir>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace qb {
namespace {

// Byte 0xFF is stored as U+DCFF. A byte below 0x80 is a valid sequence by itself, so escapes stay
// within U+DC80 to U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

// The code point of the valid UTF-8 sequence at `p` and its length; 0 when it is not one
// (stray or missing continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
int utf8Sequence(const uchar *p, qsizetype left, char32_t *codePoint)
{
    const uchar lead = p[0];
    int length = 0;
    char32_t value = 0, smallest = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the smallest value of 0x80 for two bytes, so it is not taken
    // for a slash.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

bool isEscapedByte(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    // A low surrogate after a high one is half of an ordinary character: U+1F480 is D83D DC80, and
    // its second unit must not count as a byte.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

} // namespace

QString indexDataFolder()
{
    return standardizedPath(AppPaths::applicationSupport() + QStringLiteral("/Velloran"));
}

QString standardizedPath(const QString &path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = AppPaths::home() + expanded.mid(1);
    if (expanded.isEmpty())
        return expanded;
    // Works on the text alone: dots and doubled slashes go, but links are not followed and the
    // path need not exist.
    return QDir::cleanPath(expanded);
}

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

QStringList standardizedPaths(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out.append(standardizedPath(path));
    return out;
}

bool isBelowOrSame(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash test keeps "/a/bc" from counting as below "/a/b". Equality is tested first, so a
    // longer path always has a character at that index.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

QString childPath(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

QString pathFromBytes(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    char32_t codePoint = 0;
    qsizetype i = 0;
    while (i < size) {
        const int length = utf8Sequence(data + i, size - i, &codePoint);
        if (length == 0)
            break;
        i += length;
    }
    if (i == size)
        return QString::fromUtf8(bytes);
    QString text = QString::fromUtf8(bytes.first(i));
    while (i < size) {
        const int length = utf8Sequence(data + i, size - i, &codePoint);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the next: E1 41 gives U+DCE1 and
            // then "A".
            text.append(QChar(char16_t(kEscapeBase + data[i])));
            ++i;
        } else {
            const char32_t one[1] = {codePoint};
            text.append(QString::fromUcs4(one, 1));
            i += length;
        }
    }
    return text;
}

QByteArray pathToBytes(QStringView path)
{
    qsizetype first = 0;
    while (first < path.size() && !isEscapedByte(path, first))
        ++first;
    if (first == path.size())
        return path.toUtf8();
    QByteArray bytes = path.first(first).toUtf8();
    qsizetype plain = first; // start of the run of ordinary text not yet converted
    // Runs one step past the end to flush the last ordinary run. For "a", U+DCFF, "b" it starts at
    // 1, adds byte FF, then adds "b" at 3.
    for (qsizetype i = first; i <= path.size(); ++i) {
        if (i < path.size() && !isEscapedByte(path, i))
            continue;
        bytes += path.sliced(plain, i - plain).toUtf8();
        if (i < path.size())
            bytes += char(path[i].unicode() - kEscapeBase);
        plain = i + 1;
    }
    return bytes;
}

QUrl fileUrl(const QString &path)
{
    const QByteArray bytes = pathToBytes(path);
    if (bytes.isValidUtf8())
        return QUrl::fromLocalFile(path);
    // Raw bytes are percent-encoded, FF as %FF, with slashes kept as separators; pathFromUrl
    // reverses this.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

QString pathFromUrl(const QUrl &url)
{
    return pathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString readableName(const QString &name)
{
    QString text = name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapedByte(text, i))
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString shownName(const QString &name)
{
    QString text = readableName(name);
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // A line feed, 0x0A, becomes U+240A, so a name cannot break the line it is shown on.
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u)); // the Control Pictures block, in the same order
        else if (u == 0x7f)
            c = QChar(char16_t(0x2421));
        else if ((u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            c = QChar(char16_t(0x2424)); // the symbol for a new line
    }
    return text;
}

int openFolder(const QByteArray &path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags);
    // Whole components, at most this many bytes at a time (a name is at most 255 bytes).
    constexpr qsizetype kPiece = 3000;
    // An absolute first piece ignores this; each later piece is opened relative to the folder
    // before it. The caller closes the descriptor returned.
    int fd = AT_FDCWD;
    qsizetype start = 0;
    while (start < path.size()) {
        qsizetype end = path.size();
        // With 5000 bytes and the last slash in reach at 2990, the first piece is bytes 0 to 2989
        // and the next starts at 2991.
        if (end - start > kPiece)
            end = path.lastIndexOf('/', start + kPiece);
        if (end <= start) {
            if (fd != AT_FDCWD)
                ::close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        const int next = ::openat(fd, path.mid(start, end - start).constData(), flags);
        // Saved because closing the previous folder may change errno, which the caller reads on
        // failure.
        const int error = errno;
        if (fd != AT_FDCWD)
            ::close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
        // Skipping the slash keeps the next piece relative; with a leading slash openat would
        // ignore fd.
        start = end + 1;
    }
    return fd;
}

std::pair<int, QByteArray> openParent(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/a" gives "/" and "a"; a path without a slash is also taken as a name in "/".
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    return {openFolder(folder), path.mid(slash + 1)};
}

} // namespace qb
