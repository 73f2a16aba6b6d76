/*
 * Maps each compression level to its translated texts and its numeric settings. The texts come
 * from switches over the enum, the settings from a table indexed by the level's integer value, so
 * a new level needs a change in all of them and in the range fromRawValue() accepts.
 */
#include "PDFCompressLevel.h"

#include "Loc.h"

namespace qb::PDFCompressLevels {

std::optional<PDFCompressLevel> fromRawValue(int raw)
{
    // Checked before the cast, so a number such as 5 gives nullopt and not a level that would
    // index past the settings table.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return PDFCompressLevel(raw);
}

QString title(PDFCompressLevel level)
{
    switch (level) {
    case PDFCompressLevel::none: return localized(QStringLiteral("Không nén"));
    case PDFCompressLevel::high: return localized(QStringLiteral("Chất lượng cao"));
    case PDFCompressLevel::medium: return localized(QStringLiteral("Cân bằng"));
    case PDFCompressLevel::small: return localized(QStringLiteral("Nhỏ gọn"));
    case PDFCompressLevel::tiny: return localized(QStringLiteral("Tối đa"));
    }
    return {};
}

QString detail(PDFCompressLevel level)
{
    switch (level) {
    case PDFCompressLevel::none: return localized(QStringLiteral("Giữ nguyên chất lượng gốc"));
    case PDFCompressLevel::high: return localized(QStringLiteral("In ấn, lưu trữ (~200 dpi)"));
    case PDFCompressLevel::medium: return localized(QStringLiteral("Gửi email, nộp hồ sơ điện tử (~150 dpi)"));
    case PDFCompressLevel::small: return localized(QStringLiteral("Gửi qua chat, xem trên điện thoại (~110 dpi)"));
    case PDFCompressLevel::tiny: return localized(QStringLiteral("Dung lượng nhỏ nhất, chữ vẫn đọc được (~80 dpi)"));
    }
    return {};
}

const PDFCompressSettings &settings(PDFCompressLevel level)
{
    // Rows follow the enum's order: medium is 2, so it gets the "/ebook" row with 150 dpi images
    // and quality 0.65. Being static, the table outlives the call and the returned reference stays
    // valid.
    static const PDFCompressSettings table[] = {
        {"", 0, 0, 0, 1.0},
        {"/printer", 200, 400, 200, 0.8},
        {"/ebook", 150, 300, 150, 0.65},
        {"/screen", 110, 220, 110, 0.5},
        {"/screen", 80, 160, 80, 0.38},
    };
    return table[int(level)];
}

} // namespace qb::PDFCompressLevels
