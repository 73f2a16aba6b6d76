/*
 * Sorts files into categories by extension and supplies each category's key, title and symbol. One
 * table holds the category details, and the FileCategories functions read it by position or by
 * scanning. The extension sets are function-local statics, built on first use and then shared by
 * reference. fileCategory checks for a folder, then for source code with an added ".txt", then
 * tries the sets in a fixed order and falls back to mixed; commonCategory applies it to each path
 * until two disagree. Lookups are exact, so extensions must be lower-cased first, as pathExtension
 * does.
 */
#include "FileCategory.h"

#include "Loc.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace qb {
namespace {

struct CategoryInfo {
    FileCategory category;
    const char *raw;
    const char *title;
    const char *symbol;
    // False for titles that read the same in each language, such as "PDF"; title() then skips the
    // translation table.
    bool translated;
};

// Rows must stand in the enum's declaration order because infoOf uses the enum value as an index:
// codeTxt has value 5 and is the sixth row. A new category needs its row at the matching position,
// or the titles and symbols after it shift.
const CategoryInfo kCategories[] = {
    {FileCategory::images, "images", "Ảnh", "photo", true},
    {FileCategory::pdf, "pdf", "PDF", "doc.richtext", false},
    {FileCategory::documents, "documents", "Tài liệu", "doc.text", true},
    {FileCategory::text, "text", "Văn bản", "text.alignleft", true},
    {FileCategory::code, "code", "Mã nguồn", "chevron.left.forwardslash.chevron.right", true},
    {FileCategory::codeTxt, "codeTxt", "Mã nguồn (.txt)", "doc.plaintext", true},
    {FileCategory::spreadsheets, "spreadsheets", "Bảng tính", "tablecells", true},
    {FileCategory::presentations, "presentations", "Trình chiếu", "rectangle.on.rectangle", true},
    {FileCategory::audio, "audio", "Âm thanh", "waveform", true},
    {FileCategory::video, "video", "Video", "film", false},
    {FileCategory::data, "data", "Dữ liệu", "curlybraces", true},
    {FileCategory::archives, "archives", "Nén / lưu trữ", "doc.zipper", true},
    {FileCategory::folders, "folders", "Thư mục", "folder", true},
    {FileCategory::mixed, "mixed", "Nhiều loại file", "square.stack.3d.up", true},
};

const CategoryInfo &infoOf(FileCategory category)
{
    return kCategories[int(category)];
}

// Members must be written in lower case without a dot, since they are compared as they stand with
// lower-cased extensions.
QSet<QString> setOf(std::initializer_list<const char *> members)
{
    QSet<QString> set;
    for (const char *member : members)
        set.insert(QString::fromLatin1(member));
    return set;
}

} // namespace

namespace FileCategories {

// Taken from the table, so the list follows its order and a new row appears here without further
// change.
const QList<FileCategory> &all()
{
    static const QList<FileCategory> categories = [] {
        QList<FileCategory> list;
        for (const CategoryInfo &info : kCategories)
            list.append(info.category);
        return list;
    }();
    return categories;
}

QString rawValue(FileCategory category)
{
    return QString::fromLatin1(infoOf(category).raw);
}

std::optional<FileCategory> fromRawValue(const QString &raw)
{
    // The comparison is case-sensitive: "codeTxt" is found, while "codetxt" and an empty string
    // give nothing.
    for (const CategoryInfo &info : kCategories) {
        if (raw == QLatin1String(info.raw))
            return info.category;
    }
    return std::nullopt;
}

QString title(FileCategory category)
{
    const CategoryInfo &info = infoOf(category);
    const QString text = QString::fromUtf8(info.title);
    return info.translated ? localized(text) : text;
}

QString symbol(FileCategory category)
{
    return QString::fromLatin1(infoOf(category).symbol);
}

} // namespace FileCategories

namespace ExtensionSets {

const QSet<QString> &imageExts()
{
    static const QSet<QString> set
        = setOf({"jpg",  "jpeg", "png", "tif", "tiff", "bmp", "gif", "heic", "heif", "webp", "avif", "ico",
                 "icns", "jp2",  "j2k", "psd", "tga",  "dng", "cr2", "cr3",  "nef",  "arw",  "raf",  "orf"});
    return set;
}

const QSet<QString> &pdfExts()
{
    static const QSet<QString> set = setOf({"pdf"});
    return set;
}

const QSet<QString> &documentExts()
{
    static const QSet<QString> set = setOf({"docx", "doc", "odt", "rtf", "rtfd", "webarchive"});
    return set;
}

const QSet<QString> &textExts()
{
    static const QSet<QString> set = setOf({"txt", "log", "md", "markdown", "text", "html", "htm"});
    return set;
}

// Also read by isPlainTextSource, so an extension added here makes convertTextDocument treat such
// files as plain text, besides placing them in the code category.
const QSet<QString> &codeExts()
{
    static const QSet<QString> set
        = setOf({"swift",   "m",       "mm",    "h",      "hpp",    "c",        "cc",           "cpp",        "cs",
                 "java",    "kt",      "kts",   "go",     "rs",     "rb",       "php",          "py",         "js",
                 "jsx",     "ts",      "tsx",   "sh",     "zsh",    "bash",     "sql",          "css",        "scss",
                 "less",    "yml",     "yaml",  "toml",   "ini",    "xcconfig", "entitlements", "strings",    "lua",
                 "pl",      "r",       "dart",  "gradle", "vue",    "svelte",   "xml",          "storyboard", "xib",
                 "pbxproj", "podspec", "cmake", "make",   "csproj", "vbproj",   "fsproj",       "sln",        "props",
                 "targets", "config",  "razor", "cshtml"});
    return set;
}

// Consulted only for the name left after an added ".txt" is removed. That is why page.html counts
// as text and settings.json as data, yet page.html.txt and settings.json.txt both count as
// codeTxt.
const QSet<QString> &codeTextExts()
{
    static const QSet<QString> set = codeExts() + setOf({"json", "html", "htm"});
    return set;
}

const QSet<QString> &spreadsheetExts()
{
    static const QSet<QString> set = setOf({"xlsx", "xlsm", "xls", "ods", "csv", "tsv", "numbers"});
    return set;
}

const QSet<QString> &presentationExts()
{
    static const QSet<QString> set = setOf({"pptx", "ppt", "odp", "pps", "ppsx", "key"});
    return set;
}

const QSet<QString> &audioExts()
{
    static const QSet<QString> set = setOf(
        {"mp3", "m4a", "aac", "wav", "aiff", "aif", "caf", "flac", "ogg", "oga", "opus", "wma", "amr", "ac3", "m4b"});
    return set;
}

const QSet<QString> &videoExts()
{
    static const QSet<QString> set
        = setOf({"mp4", "mov", "m4v", "avi", "mkv", "webm", "flv", "wmv", "mpg", "mpeg", "3gp", "m2ts", "ogv"});
    return set;
}

const QSet<QString> &dataExts()
{
    static const QSet<QString> set = setOf({"json", "plist"});
    return set;
}

const QSet<QString> &archiveExts()
{
    static const QSet<QString> set
        = setOf({"zip", "tar",  "gz",  "tgz", "bz2", "xz",   "7z",  "rar",  "tbz2", "txz", "tbz", "lz",  "lzma",
                 "zst", "iso",  "cab", "lha", "lzh", "cpio", "xar", "dmg",  "deb",  "rpm", "jar", "apk", "ipa",
                 "xpi", "cpgz", "wim", "arj", "z",   "br",   "lrz", "tzst", "tlz",  "aar", "exe", "msi"});
    return set;
}

// A subset of audioExts without ogg, oga, opus and wma; it plays no part in choosing a category.
const QSet<QString> &afconvertReadableExts()
{
    static const QSet<QString> set
        = setOf({"mp3", "m4a", "aac", "wav", "aiff", "aif", "caf", "flac", "m4b", "ac3", "amr"});
    return set;
}

const QSet<QString> &avVideoReadableExts()
{
    static const QSet<QString> set = setOf({"mp4", "mov", "m4v", "3gp"});
    return set;
}

} // namespace ExtensionSets

const QRegularExpression &multiPartVolumePattern()
{
    // anchoredPattern groups the alternatives before anchoring them, so the whole extension has to
    // match: "001", "z01" and "r00" do, "r5" and "z001" do not.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\d{3}|z\\d{2}|r\\d{2}")));
    return pattern;
}

QString normalizeExt(const QString &extension)
{
    static const QHash<QString, QString> folds = {
        {QStringLiteral("jpeg"), QStringLiteral("jpg")},  {QStringLiteral("tif"), QStringLiteral("tiff")},
        {QStringLiteral("heif"), QStringLiteral("heic")}, {QStringLiteral("htm"), QStringLiteral("html")},
        {QStringLiteral("aif"), QStringLiteral("aiff")},  {QStringLiteral("markdown"), QStringLiteral("md")},
    };
    const QString lower = extension.toLower();
    // The lower-cased text is also the default, so "JPEG" gives "jpg" and an extension without a
    // variant, such as "PNG", gives "png". A leading dot is not removed and would prevent the
    // fold.
    return folds.value(lower, lower);
}

QString pathExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last dot counts, so backup.tar.gz gives "gz". A name ending in a dot gives an empty
    // extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

FileCategory fileCategory(const QString &path)
{
    const QFileInfo info(path);
    // Tested before the name, so a folder called photos.zip is a folder and not an archive.
    if (info.isDir())
        return FileCategory::folders;

    using namespace ExtensionSets;
    QString ext = pathExtension(path);
    if (ext == QLatin1String("txt")) {
        const QString name = info.fileName();
        // Four characters are the length of ".txt": main.py.txt becomes main.py, whose extension
        // "py" makes it codeTxt. For notes.txt the remaining "notes" has no extension, and the
        // file goes on to the ordinary sets.
        const QString inner = pathExtension(name.left(name.size() - 4));
        if (!inner.isEmpty() && codeTextExts().contains(inner))
            return FileCategory::codeTxt;
    }

    // The pairs hold references to the static sets, so building this array on each call copies
    // none of them. The first set containing the extension wins, which means an extension added to
    // two sets would take the earlier category.
    const std::pair<const QSet<QString> &, FileCategory> ordered[] = {
        {imageExts(), FileCategory::images},
        {pdfExts(), FileCategory::pdf},
        {documentExts(), FileCategory::documents},
        {spreadsheetExts(), FileCategory::spreadsheets},
        {presentationExts(), FileCategory::presentations},
        {audioExts(), FileCategory::audio},
        {videoExts(), FileCategory::video},
        {dataExts(), FileCategory::data},
        {archiveExts(), FileCategory::archives},
    };
    for (const auto &[set, category] : ordered) {
        if (set.contains(ext))
            return category;
    }
    if (multiPartVolumePattern().match(ext).hasMatch())
        return FileCategory::archives;
    if (codeExts().contains(ext))
        return FileCategory::code;
    if (textExts().contains(ext))
        return FileCategory::text;
    // Reached by unknown extensions and by names without one, as no set or pattern above accepts
    // an empty string.
    return FileCategory::mixed;
}

FileCategory commonCategory(const QStringList &paths)
{
    if (paths.isEmpty())
        return FileCategory::mixed;
    const FileCategory first = fileCategory(paths.first());
    // A first file of unknown kind settles the answer, so the remaining paths need no look at the
    // file system.
    if (first == FileCategory::mixed)
        return first;
    // Stops at the first path that differs: a.png with b.jpg gives images, and a.png with b.pdf
    // gives mixed.
    for (qsizetype i = 1; i < paths.size(); ++i) {
        if (fileCategory(paths[i]) != first)
            return FileCategory::mixed;
    }
    return first;
}

} // namespace qb
