/*
 * Works out, without any widgets, what the settings pane says about tools, preset chips and
 * categories. The functions keep no state between calls, so the pane calls them again after a
 * change of settings or engines and replaces what it shows. An engine counts as installed when its
 * path in the EngineSet is not empty; both the tool rows and the locked chips rest on that test.
 */
#include "DonutPaneState.h"

#include "Localized.h"

#include <cmath>

namespace qb {
namespace {

QString hinted(const QString &description, const QString &hint)
{
    return description + QStringLiteral(" · ") + hint;
}

// An empty path stands for a tool that was not found: the subtitle is then the description and the
// install hint, otherwise just the path.
DonutToolRow tool(const QString &title, const QString &symbol, const QString &path, const QString &description,
                  const QString &hint)
{
    return {title, symbol, !path.isEmpty(), path.isEmpty() ? hinted(description, hint) : path};
}

bool engineMissing(ConvertEngine engine, const EngineSet &engines)
{
    // Any engine other than ffmpeg is looked up as soffice, so a new ConvertEngine value needs its
    // own case here.
    return engine == ConvertEngine::ffmpeg ? engines.ffmpeg.isEmpty() : engines.soffice.isEmpty();
}

} // namespace

QList<DonutToolRow> donutToolRows(const EngineSet &engines)
{
    // One row covers three tools, and the first one present, in the order zstd, brotli, lrzip,
    // gives its path. With only brotli installed the row shows brotli's path and counts as found;
    // with none, the empty lrzip path marks it missing.
    const QString compressors = !engines.zstd.isEmpty() ? engines.zstd
        : !engines.brotli.isEmpty()                     ? engines.brotli
                                                        : engines.lrzip;
    // Visible only while rar itself is missing, since tool() shows the path otherwise.
    const QString rarDescription = engines.unrar.isEmpty()
        ? localized(QStringLiteral(
            "Chỉ cần để TẠO file .rar – giải nén .rar không cần (7-Zip / unar / công cụ có sẵn của hệ thống)"))
        : localized(QStringLiteral("Tạo file .rar; unrar đi kèm được dùng đầu tiên khi giải nén file .rar"));
    // The pane matches rows to its widgets by position, so the number and order of entries must
    // not depend on what is installed.
    return {
        tool(QStringLiteral("LibreOffice"), QStringLiteral("doc.richtext"), engines.soffice,
             localized(QStringLiteral("Bảng tính & trình chiếu (XLSX, PPTX, ODS…), PDF chất lượng cao cho DOCX")),
             localized(QStringLiteral("Cài bằng: sudo apt install libreoffice"))),
        tool(QStringLiteral("ffmpeg"), QStringLiteral("film"), engines.ffmpeg,
             localized(QStringLiteral("MP3, OGG, OPUS, WEBM, MKV, GIF và các định dạng âm thanh/video ít gặp")),
             localized(QStringLiteral("Cài bằng: sudo apt install ffmpeg"))),
        tool(
            QStringLiteral("7-Zip"), QStringLiteral("doc.zipper"), engines.sevenZip,
            localized(QStringLiteral(
                "Tạo file .7z, ZIP mã hoá AES-256; giải nén hầu hết định dạng (kể cả RAR5 có mật khẩu, file nhiều phần)")),
            localized(QStringLiteral("Cài bằng: sudo apt install 7zip"))),
        tool(QStringLiteral("RAR"), QStringLiteral("archivebox"), engines.rar, rarDescription,
             localized(QStringLiteral("Tải rar từ rarlab.com (không có trong Debian)"))),
        tool(QStringLiteral("zstd · brotli · lrzip"), QStringLiteral("bolt.horizontal"), compressors,
             localized(QStringLiteral("Nén TAR.ZST, TAR.BR, TAR.LRZ và giải nén .zst/.br/.lrz")),
             localized(QStringLiteral("Cài bằng: sudo apt install zstd brotli lrzip"))),
        tool(QStringLiteral("wimlib"), QStringLiteral("externaldrive"), engines.wimlib,
             localized(QStringLiteral("Nén và giải nén ảnh Windows (.wim)")),
             localized(QStringLiteral("Cài bằng: sudo apt install wimtools"))),
        tool(QStringLiteral("The Unarchiver (unar)"), QStringLiteral("shippingbox"), engines.unar,
             localized(QStringLiteral("Giải nén dự phòng khi chưa có 7-Zip")),
             localized(QStringLiteral("Cài bằng: sudo apt install unar"))),
    };
}

DonutChipState donutChipState(const ConvertPreset &preset, const QStringList &disabled, const EngineSet &engines)
{
    DonutChipState state;
    state.hidden = disabled.contains(preset.id);
    // Here audio and video run through ffmpeg too, so the tool the preset really needs counts.
    const std::optional<ConvertEngine> needed = preset.neededEngine();
    // A preset that needs no engine is never locked.
    state.locked = needed && engineMissing(*needed, engines);
    // The lock takes precedence in the look, but hidden stays set beside it, so a preset can be
    // both.
    if (state.locked) {
        state.symbol = QStringLiteral("lock.fill");
        state.tooltip = localized(QStringLiteral("Cần cài công cụ mở rộng (xem phần trên)"));
        state.opacity = 0.55;
    } else if (state.hidden) {
        state.symbol = QStringLiteral("circle");
        state.tooltip = localized(QStringLiteral("Đang ẩn – bấm để hiện"));
    } else {
        state.symbol = QStringLiteral("checkmark.circle.fill");
        state.tooltip = localized(QStringLiteral("Đang hiện trên vòng donut – bấm để ẩn"));
    }
    return state;
}

QString donutChipText(const ConvertPreset &preset)
{
    return preset.detail ? preset.label + QStringLiteral(" · ") + *preset.detail : preset.label;
}

QStringList toggledPresets(QStringList disabled, const QString &id)
{
    // Toggling b turns [a, b] into [a], and toggling it again gives [a, b].
    if (const qsizetype at = disabled.indexOf(id); at >= 0)
        disabled.removeAt(at);
    else
        disabled.append(id);
    return disabled;
}

QString qualityPercentText(double quality)
{
    // Rounding matters: 0.29 * 100 is slightly below 29 in binary floating point, and plain
    // truncation would print 28%.
    return QString::number(qlonglong(std::llround(quality * 100))) + QLatin1Char('%');
}

QString categoryExample(FileCategory category)
{
    switch (category) {
    case FileCategory::images: return QStringLiteral("JPG, PNG, HEIC, TIFF, BMP, GIF, ICO, PDF…");
    case FileCategory::code:
        return QStringLiteral("ContentView.swift → ContentView.swift.txt (cs, xml, csproj, js, css…)");
    case FileCategory::codeTxt: return QStringLiteral("ContentView.swift.txt → ContentView.swift");
    case FileCategory::data: return QStringLiteral("data.json → data.json.txt");
    case FileCategory::archives:
        return QStringLiteral("zip, 7z, rar, tar, gz, xz, bz2, lz, zst, br, iso, wim, aar, exe, msi, dmg, .001…");
    case FileCategory::mixed:
        return localized(
            QStringLiteral("Nhiều loại file cùng lúc: ZIP + các phép chuyển đổi dùng chung (vd .cs + .json → .txt)"));
    default: return {};
    }
}

} // namespace qb
