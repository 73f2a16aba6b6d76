/*
 * Turns what an outside tool prints when it fails into a sentence fit to show. The output is
 * lowered to lower case and searched for the phrases of an ordered table, and the first row with a
 * match gives the sentence. shownFailure does this lookup just for errors that carry tool output,
 * logs the end of that output first, and falls back on its caller's sentence when no row matches.
 */
#include "ToolFailureText.h"

#include <QDebug>

namespace qb::ArchiveCompressor {
namespace {

// One row of the table: finding any one of the phrases is enough to choose the sentence. A phrase
// with a capital letter could never match, because the output is lowered and the phrases are not.
struct Known {
    QStringList phrases; // lower case, as the tools print them
    LocalizedText sentence;
};

// In the order they are asked: a run out of memory often ends in a "damaged" line as well.
const QList<Known> &knownFailures()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. A new row belongs above any broader one that the same output could also match:
    // "truncating file" followed by "crc failed" must give the sentence about an oversized entry,
    // not the general one about damage.
    static const QList<Known> known{
        {{QStringLiteral("can't allocate required memory"), QStringLiteral("cannot allocate memory"),
          QStringLiteral("out of memory"), QStringLiteral("not enough memory"), QStringLiteral("memory limit"),
          QStringLiteral("too much memory"), QStringLiteral("bad_alloc")},
         LocalizedText{QStringLiteral("Không đủ bộ nhớ để xử lý file nén này")}},
        {{QStringLiteral("header is encrypted"), QStringLiteral("encrypted header")},
         LocalizedText{
             QStringLiteral("Tên các mục trong file nén này được mã hoá: cần 7-Zip để mở (sudo apt install 7zip)")}},
        {{QStringLiteral("too much data"), QStringLiteral("truncating file")},
         LocalizedText{QStringLiteral(
             "Một mục trong file nén chứa nhiều dữ liệu hơn kích thước ghi trong file nén: file nén bị hỏng")}},
        {{QStringLiteral("dangerous link path"), QStringLiteral("dangerous symbolic link"),
          QStringLiteral("through symlink"), QStringLiteral("path contains '..'")},
         LocalizedText{QStringLiteral("File nén có liên kết trỏ ra ngoài thư mục giải nén, nên không được giải nén")}},
        {{QStringLiteral("no space left")}, LocalizedText{QStringLiteral("Ổ đĩa không còn đủ chỗ trống")}},
        {{QStringLiteral("can't create"), QStringLiteral("operation not permitted")},
         LocalizedText{QStringLiteral("File nén có mục thiết bị hoặc mục đặc biệt mà tài khoản này không tạo được")}},
        {{QStringLiteral("damaged"), QStringLiteral("corrupt"), QStringLiteral("truncated"),
          QStringLiteral("unexpected end"), QStringLiteral("headers error"), QStringLiteral("data error"),
          QStringLiteral("crc failed"), QStringLiteral("bad crc"), QStringLiteral("checksum"),
          QStringLiteral("premature end"), QStringLiteral("invalid central directory"),
          QStringLiteral("parsing failed"), QStringLiteral("decompression failed"),
          QStringLiteral("there are data after the end"), QStringLiteral("there are some data after the end"),
          QStringLiteral("offset =")},
         LocalizedText{QStringLiteral("File nén bị hỏng hoặc không đầy đủ")}},
        {{QStringLiteral("unsupported method"), QStringLiteral("unsupported compression"),
          QStringLiteral("not supported"), QStringLiteral("is not fully supported")},
         LocalizedText{QStringLiteral("File nén dùng kiểu nén mà công cụ đã cài chưa đọc được")}},
        {{QStringLiteral("permission denied")},
         LocalizedText{QStringLiteral("Không có quyền đọc file nén hoặc ghi vào thư mục đích")}},
    };
    return known;
}

} // namespace

ArchiveError damagedArchive()
{
    return ArchiveError::message(
        LocalizedText{QStringLiteral("File nén bị hỏng: các bản ghi cuối file không khớp nhau về nội dung")});
}

std::optional<LocalizedText> knownFailure(const QString &toolOutput)
{
    // Tools differ in their capitals: "CRC Failed" becomes "crc failed" and finds the row for
    // damage. Empty output matches no row.
    const QString lower = toolOutput.toLower();
    // The row's place in the table decides, not where the phrase stands in the output: a memory
    // phrase on the last line still wins over "corrupt" on the first.
    for (const Known &known : knownFailures()) {
        for (const QString &phrase : known.phrases) {
            if (lower.contains(phrase))
                return known.sentence;
        }
    }
    return std::nullopt;
}

LiveText shownFailure(const ArchiveError &error, const LiveText &otherwise)
{
    if (!error.isToolOutput())
        return error.liveText();
    const QString output = error.text();
    // Just the last 2000 characters are logged, while the lookup below reads the whole output. The
    // text goes in as an argument, so a percent sign in it is not taken for a format.
    qInfo("archive tool failed: %s", qUtf8Printable(output.right(2000)));
    if (const std::optional<LocalizedText> known = knownFailure(output))
        return *known;
    return otherwise;
}

} // namespace qb::ArchiveCompressor
