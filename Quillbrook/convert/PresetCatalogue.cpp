/*
 * Builds the list of conversions that can be offered, each pairing an id and a label with the file
 * categories it serves and the action it runs. The list is a table of rows in a local aggregate
 * type, and every call of all() builds it again, with its labels localized at that moment. Whether
 * a preset suits given files is not decided here: the rows carry conditions on extensions and
 * engines that isApplicable() tests. neededEngine() completes them by deriving an engine from the
 * kind of action when the row names none.
 */
#include "ConvertPreset.h"

#include "Loc.h"

namespace qb {
namespace {

using Kind = ConvertAction::Kind;
using C = FileCategory;

// Rows are filled by position, so the order of the fields is part of the table: moving or
// inserting one shifts the values of the rows below. The fields with a default come last, which
// lets a row stop right after its action.
struct Row {
    QString id;
    QString label;
    std::optional<QString> detail;
    QList<FileCategory> categories;
    ConvertAction action;
    // Without a set, the categories alone decide. With one, the extension of every source must be
    // in it, so {"csv"} turns down a.csv dragged together with b.tsv.
    std::optional<QSet<QString>> sourceExts = {};
    // Rules the preset out only when all sources are in the set: with {"zip"}, a.zip alone is
    // refused, but a.zip with b.7z passes this test.
    QSet<QString> excludeExts = {};
    // The same idea for the target's own extension: two .png files hide img.png, while a .png with
    // a .bmp keeps it, since one of them still has something to convert.
    bool hideWhenSameExt = false;
    // Empty doesn't mean that no engine is needed: neededEngine() then goes by the kind of the
    // action.
    std::optional<ConvertEngine> needs = {};
    // The rows that set this leave hideWhenSameExt false. One is img.jpg70 with "-70", which stays
    // on offer for a .jpg file although img.jpg is hidden.
    std::optional<QString> suffix = {};
};

// Copies by position as well, so Row and ConvertPreset have to change together. Swapping `id` and
// `label`, both strings, would still compile.
ConvertPreset make(Row row)
{
    return ConvertPreset{row.id,         row.label,       row.detail,          row.categories, row.action,
                         row.sourceExts, row.excludeExts, row.hideWhenSameExt, row.needs,      row.suffix};
}

// Resolves the text at once into a plain string, so a preset that is kept holds the label it was
// built with.
QString tr(const char *vietnamese)
{
    return localized(QString::fromUtf8(vietnamese));
}

// For labels that are shown as written, such as "70%"; they don't go through localized().
QString text(const char *asWritten)
{
    return QString::fromUtf8(asWritten);
}

QSet<QString> exts(std::initializer_list<const char *> members)
{
    QSet<QString> set;
    for (const char *member : members)
        set.insert(QString::fromLatin1(member));
    return set;
}

// The defaults describe a plain change of format: quality left unset, full size, colour kept.
// img.half passes a scale of 0.5 and img.gray passes true for the last argument.
ConvertAction image(const char *type, const char *ext, std::optional<double> quality = {}, double scale = 1.0,
                    bool gray = false)
{
    return ConvertAction::image(QString::fromLatin1(type), QString::fromLatin1(ext), quality, scale, gray);
}

constexpr bool hide = true;
constexpr std::optional<ConvertEngine> ffmpeg = ConvertEngine::ffmpeg;
constexpr std::optional<ConvertEngine> office = ConvertEngine::libreOffice;

} // namespace

QList<ConvertPreset> ConvertPreset::all()
{
    // The two lists differ in codeTxt: such a source is offered PDF and DOCX, whose rows use
    // `docs`, but not ODT, RTF, HTML or TXT, whose rows use `docsText`.
    const auto docs = QList<C>{C::documents, C::text, C::codeTxt};
    const auto docsText = QList<C>{C::documents, C::text};
    const std::optional<QString> none;
    const QString addTxt = text("+ .txt");
    const QString perPage = tr("Mỗi trang 1 ảnh");
    const QString audioOnly = tr("Chỉ âm thanh");

    // Order matters: select() keeps it and, when there are too many regular presets, cuts from the
    // end, so the rows further down go first. The disabled set is matched against the ids, so a
    // renamed preset no longer matches its old entry there. Rows built with
    // ConvertAction::libreOffice name `office` themselves, because neededEngine() derives an
    // engine just for audio, video and textutil actions.
    const Row rows[] = {
        {"img.png", "PNG", none, {C::images}, image("public.png", "png"), {}, {}, hide},
        {"img.jpg", "JPG", none, {C::images}, image("public.jpeg", "jpg"), {}, {}, hide},
        {"img.jpg70",
         "JPG",
         text("70%"),
         {C::images},
         image("public.jpeg", "jpg", 0.7),
         {},
         {},
         false,
         {},
         text("-70")},
        {"img.heic", "HEIC", none, {C::images}, image("public.heic", "heic"), {}, {}, hide},
        {"img.tiff", "TIFF", none, {C::images}, image("public.tiff", "tiff"), {}, {}, hide},
        {"img.bmp", "BMP", none, {C::images}, image("com.microsoft.bmp", "bmp"), {}, {}, hide},
        {"img.gif", "GIF", none, {C::images}, image("com.compuserve.gif", "gif"), {}, {}, hide},
        {"img.ico", "ICO", none, {C::images}, image("com.microsoft.ico", "ico"), {}, {}, hide},
        {"img.pdf", "PDF", none, {C::images}, ConvertAction::simple(Kind::imageToPDF)},
        {"img.half", "50%", tr("Thu nhỏ"), {C::images}, image("", "", {}, 0.5), {}, {}, false, {}, text("-50")},
        {"img.gray",
         tr("Thang xám"),
         tr("Giữ định dạng"),
         {C::images},
         image("", "", {}, 1.0, true),
         {},
         {},
         false,
         {},
         text("-gray")},
        {"pdf.png", "PNG", perPage, {C::pdf}, ConvertAction::pdfToImage("public.png", "png")},
        {"pdf.jpg", "JPG", perPage, {C::pdf}, ConvertAction::pdfToImage("public.jpeg", "jpg")},
        {"pdf.txt", "TXT", tr("Trích văn bản"), {C::pdf}, ConvertAction::simple(Kind::pdfToText)},
        {"doc.pdf", "PDF", none, docs, ConvertAction::simple(Kind::docToPDF), {}, {}, hide},
        {"doc.docx", "DOCX", none, docs, ConvertAction::textutil("docx"), {}, {}, hide},
        {"doc.odt", "ODT", none, docsText, ConvertAction::textutil("odt"), {}, {}, hide},
        {"doc.rtf", "RTF", none, docsText, ConvertAction::textutil("rtf"), {}, {}, hide},
        {"doc.html", "HTML", none, docsText, ConvertAction::textutil("html"), {}, {}, hide},
        {"doc.txt", "TXT", none, docsText, ConvertAction::textutil("txt"), {}, {}, hide},
        {"doc.doc", "DOC", none, {C::documents}, ConvertAction::textutil("doc"), {}, {}, hide},
        {"code.txt", "TXT", addTxt, {C::code}, ConvertAction::simple(Kind::codeToTxt)},
        {"code.json.txt", "TXT", addTxt, {C::data}, ConvertAction::simple(Kind::codeToTxt), exts({"json"})},
        {"code.html.txt", "TXT", addTxt, {C::text}, ConvertAction::simple(Kind::codeToTxt), exts({"html", "htm"})},
        {"code.restore",
         tr("Bỏ .txt"),
         tr("Khôi phục đuôi gốc"),
         {C::codeTxt},
         ConvertAction::simple(Kind::restoreCode)},
        {"code.pdf", "PDF", none, {C::code}, ConvertAction::simple(Kind::docToPDF)},
        {"code.docx", "DOCX", none, {C::code}, ConvertAction::textutil("docx")},
        {"sp.pdf", "PDF", none, {C::spreadsheets}, ConvertAction::libreOffice("pdf"), {}, {}, false, office},
        {"sp.xlsx", "XLSX", none, {C::spreadsheets}, ConvertAction::libreOffice("xlsx"), {}, {}, hide, office},
        {"sp.ods", "ODS", none, {C::spreadsheets}, ConvertAction::libreOffice("ods"), {}, {}, hide, office},
        {"sp.csv",
         "CSV",
         none,
         {C::spreadsheets},
         ConvertAction::libreOffice("csv"),
         exts({"xlsx", "xlsm", "xls", "ods", "numbers"}),
         {},
         false,
         office},
        {"sp.html", "HTML", none, {C::spreadsheets}, ConvertAction::libreOffice("html"), {}, {}, false, office},
        {"sp.tsv", "TSV", none, {C::spreadsheets}, ConvertAction::dataConv(DataConv::csvToTSV), exts({"csv"})},
        {"sp.csvT", "CSV", none, {C::spreadsheets}, ConvertAction::dataConv(DataConv::tsvToCSV), exts({"tsv"})},
        {"sp.json",
         "JSON",
         none,
         {C::spreadsheets},
         ConvertAction::dataConv(DataConv::csvToJSON),
         exts({"csv", "tsv"})},
        {"pr.pdf", "PDF", none, {C::presentations}, ConvertAction::libreOffice("pdf"), {}, {}, false, office},
        {"pr.pptx", "PPTX", none, {C::presentations}, ConvertAction::libreOffice("pptx"), {}, {}, hide, office},
        {"pr.odp", "ODP", none, {C::presentations}, ConvertAction::libreOffice("odp"), {}, {}, hide, office},
        {"au.m4a", "M4A", none, {C::audio}, ConvertAction::audioTo(AudioTarget::m4a), {}, {}, hide},
        {"au.mp3", "MP3", none, {C::audio}, ConvertAction::audioTo(AudioTarget::mp3), {}, {}, hide, ffmpeg},
        {"au.wav", "WAV", none, {C::audio}, ConvertAction::audioTo(AudioTarget::wav), {}, {}, hide},
        {"au.flac", "FLAC", none, {C::audio}, ConvertAction::audioTo(AudioTarget::flac), {}, {}, hide},
        {"au.aiff", "AIFF", none, {C::audio}, ConvertAction::audioTo(AudioTarget::aiff), {}, {}, hide},
        {"au.alac",
         "ALAC",
         text("Lossless"),
         {C::audio},
         ConvertAction::audioTo(AudioTarget::alac),
         {},
         {},
         false,
         {},
         text("-alac")},
        {"au.caf", "CAF", none, {C::audio}, ConvertAction::audioTo(AudioTarget::caf), {}, {}, hide},
        {"au.ogg", "OGG", none, {C::audio}, ConvertAction::audioTo(AudioTarget::ogg), {}, {}, hide, ffmpeg},
        {"au.opus", "OPUS", none, {C::audio}, ConvertAction::audioTo(AudioTarget::opus), {}, {}, hide, ffmpeg},
        {"vi.mp4", "MP4", none, {C::video}, ConvertAction::videoTo(VideoTarget::mp4), {}, {}, hide},
        {"vi.mp4_720",
         "MP4",
         text("720p"),
         {C::video},
         ConvertAction::videoTo(VideoTarget::mp4_720),
         {},
         {},
         false,
         {},
         text("-720p")},
        {"vi.mov", "MOV", none, {C::video}, ConvertAction::videoTo(VideoTarget::mov), {}, {}, hide},
        {"vi.m4a", "M4A", audioOnly, {C::video}, ConvertAction::videoTo(VideoTarget::audioM4A)},
        {"vi.mp3", "MP3", audioOnly, {C::video}, ConvertAction::videoTo(VideoTarget::mp3), {}, {}, false, ffmpeg},
        {"vi.webm", "WEBM", none, {C::video}, ConvertAction::videoTo(VideoTarget::webm), {}, {}, hide, ffmpeg},
        {"vi.mkv", "MKV", none, {C::video}, ConvertAction::videoTo(VideoTarget::mkv), {}, {}, hide, ffmpeg},
        {"vi.gif", "GIF", none, {C::video}, ConvertAction::videoTo(VideoTarget::gif), {}, {}, false, ffmpeg},
        {"da.plist", "PLIST", none, {C::data}, ConvertAction::dataConv(DataConv::jsonToPlist), exts({"json"})},
        {"da.json", "JSON", none, {C::data}, ConvertAction::dataConv(DataConv::plistToJSON), exts({"plist"})},
        {"da.csv", "CSV", none, {C::data}, ConvertAction::dataConv(DataConv::jsonToCSV), exts({"json"})},
        {"da.pretty",
         "JSON",
         tr("Định dạng đẹp"),
         {C::data},
         ConvertAction::dataConv(DataConv::jsonPretty),
         exts({"json"}),
         {},
         false,
         {},
         text("-pretty")},
        {"da.min",
         "JSON",
         tr("Thu gọn"),
         {C::data},
         ConvertAction::dataConv(DataConv::jsonMinify),
         exts({"json"}),
         {},
         false,
         {},
         text("-min")},
        {"ar.extract", tr("Giải nén"), none, {C::archives}, ConvertAction::simple(Kind::extract)},
        {"ar.zip", "ZIP", none, {C::archives}, ConvertAction::simple(Kind::zipEach), {}, exts({"zip"})},
        {"ar.tgz", "TAR.GZ", none, {C::archives}, ConvertAction::simple(Kind::tarGz), {}, exts({"tgz", "gz"})},
        {"fo.zip", "ZIP", none, {C::folders}, ConvertAction::simple(Kind::zipEach)},
        {"fo.tgz", "TAR.GZ", none, {C::folders}, ConvertAction::simple(Kind::tarGz)},
        {"mx.txt", "TXT", addTxt, {C::mixed}, ConvertAction::simple(Kind::codeToTxt), ExtensionSets::codeTextExts()},
        {"mx.zip", "ZIP", tr("Gộp thành 1 file"), {C::mixed}, ConvertAction::simple(Kind::zipOne)},
        {"mx.zipEach", "ZIP", tr("Mỗi file 1 ZIP"), {C::mixed}, ConvertAction::simple(Kind::zipEach)},
    };

    QList<ConvertPreset> presets;
    presets.reserve(std::size(rows));
    for (const Row &row : rows)
        presets.append(make(row));
    return presets;
}

// Stands apart from the table in all(), so presets() and applicable() don't return it. Its list of
// categories is empty, so it matches no category either.
ConvertPreset ConvertPreset::compressRing()
{
    return make({QStringLiteral("dn.compress"),
                 localized(QStringLiteral("Nén")),
                 localized(QStringLiteral("Chọn định dạng")),
                 {},
                 ConvertAction::simple(Kind::compressRing)});
}

QList<ConvertPreset> ConvertPreset::presets(FileCategory category)
{
    QList<ConvertPreset> result;
    // all() returns a fresh list that lives until the loop ends, so matching presets can be moved
    // out of it. A preset with several categories turns up under each of them: doc.pdf comes back
    // for documents, for text and for codeTxt.
    for (ConvertPreset &preset : all()) {
        if (preset.categories.contains(category))
            result.append(std::move(preset));
    }
    return result;
}

std::optional<ConvertEngine> ConvertPreset::neededEngine() const
{
    if (needs)
        return needs;
    // au.mp3 names ffmpeg in its row; au.wav does not and gets it here from its audio action, as
    // doc.docx gets LibreOffice from textutil. docToPDF ends in the default branch because its
    // need depends on the sources, which isApplicable() looks at.
    switch (action.kind) {
    case Kind::audio:
    case Kind::video: return ConvertEngine::ffmpeg;
    case Kind::textutil: return ConvertEngine::libreOffice;
    default: return std::nullopt;
    }
}

} // namespace qb
