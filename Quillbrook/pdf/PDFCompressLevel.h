#pragma once

#include <QString>
#include <array>
#include <optional>

namespace qb {

enum class PDFCompressLevel { none = 0, high = 1, medium = 2, small = 3, tiny = 4 };

// What one level does to a document.
struct PDFCompressSettings {
    const char *ghostscriptPreset; // "" for none
    int imageResolution; // colour and grey images, dpi
    int monoResolution; // monochrome images, dpi
    double rasterResolution; // dpi of the rasterizing fallback
    double jpegQuality; // 0..1
};

namespace PDFCompressLevels {
constexpr std::array<PDFCompressLevel, 5> allCases{PDFCompressLevel::none, PDFCompressLevel::high,
                                                   PDFCompressLevel::medium, PDFCompressLevel::small,
                                                   PDFCompressLevel::tiny};
std::optional<PDFCompressLevel> fromRawValue(int raw);
inline int rawValue(PDFCompressLevel level)
{
    return int(level);
}
// Translated texts shown for a level.
QString title(PDFCompressLevel level);
QString detail(PDFCompressLevel level);
const PDFCompressSettings &settings(PDFCompressLevel level);
} // namespace PDFCompressLevels

} // namespace qb
