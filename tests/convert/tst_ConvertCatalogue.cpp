/*
 * Checks how files and folders are sorted into categories and which conversion presets a drop of
 * them is offered, in what order and wording. Two tables pin the catalogue's identifiers and
 * target extensions position by position, so a preset that is added, removed or moved must be
 * matched in both. A slot with a _data partner runs once per row: names become paths under a
 * TestEnvironment, the paths go to the category or selection functions, and the answer is compared
 * as raw values or identifiers. The interface language is shared state, which one slot switches
 * and then sets to Vietnamese.
 */
#include "ConvertPreset.h"
#include "EngineSet.h"
#include "FileCategory.h"
#include "ImageTypes.h"
#include "Loc.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

using namespace qb;

namespace {

// Stands in catalogue order, which is also the order in which presets are offered. kTargets runs
// parallel to it, so one index must mean the same preset in both: index 10 is img.gray here and
// the second "-" of the images there.
const QStringList kIdentifiers = {
    "img.png",      "img.jpg",  "img.jpg70", "img.heic",   "img.tiff",   "img.bmp",  "img.gif",       "img.ico",
    "img.pdf",      "img.half", "img.gray",  "pdf.png",    "pdf.jpg",    "pdf.txt",  "doc.pdf",       "doc.docx",
    "doc.odt",      "doc.rtf",  "doc.html",  "doc.txt",    "doc.doc",    "code.txt", "code.json.txt", "code.html.txt",
    "code.restore", "code.pdf", "code.docx", "sp.pdf",     "sp.xlsx",    "sp.ods",   "sp.csv",        "sp.html",
    "sp.tsv",       "sp.csvT",  "sp.json",   "pr.pdf",     "pr.pptx",    "pr.odp",   "au.m4a",        "au.mp3",
    "au.wav",       "au.flac",  "au.aiff",   "au.alac",    "au.caf",     "au.ogg",   "au.opus",       "vi.mp4",
    "vi.mp4_720",   "vi.mov",   "vi.m4a",    "vi.mp3",     "vi.webm",    "vi.mkv",   "vi.gif",        "da.plist",
    "da.json",      "da.csv",   "da.pretty", "da.min",     "ar.extract", "ar.zip",   "ar.tgz",        "fo.zip",
    "fo.tgz",       "mx.txt",   "mx.zip",    "mx.zipEach",
};

// The target extension of every preset, "-" for none.
const QStringList kTargets = {
    "png", "jpg",  "jpg", "heic", "tiff", "bmp",  "gif", "ico", "pdf",  "-", "-", // images
    "png", "jpg",  "txt", // pdf
    "pdf", "docx", "odt", "rtf",  "html", "txt",  "doc", // documents
    "txt", "txt",  "txt", "-",    "pdf",  "docx", // code
    "pdf", "xlsx", "ods", "csv",  "html", "-",    "-",   "-", // spreadsheets
    "pdf", "pptx", "odp", // presentations
    "m4a", "mp3",  "wav", "flac", "aiff", "m4a",  "caf", "ogg", "opus", // audio
    "mp4", "mp4",  "mov", "m4a",  "mp3",  "webm", "mkv", "gif", // video
    "-",   "-",    "-",   "-",    "-", // data
    "-",   "zip",  "-",   "zip",  "-", // archives, folders
    "txt", "zip",  "zip", // mixed
};

// Keeps the order of the presets, so comparing the result with a list of identifiers checks the
// order as well as the membership.
QStringList idsOf(const QList<ConvertPreset> &presets)
{
    QStringList ids;
    for (const ConvertPreset &preset : presets)
        ids.append(preset.id);
    return ids;
}

// Passed as the set of writable image types, so the selection rows expect the same presets
// whatever writableImageTypes() reports on the machine running the tests.
QSet<QString> everyImageType()
{
    return {"public.png",        "public.jpeg",        "public.heic",      "public.tiff",
            "com.microsoft.bmp", "com.compuserve.gif", "com.microsoft.ico"};
}

// Looks for the tool names inside one string, which lets a test row state them as plain text:
// "ffmpeg soffice" fills both paths, "ffmpeg" leaves soffice unset, and an empty string leaves
// both unset.
EngineSet toolsFrom(const QString &names)
{
    EngineSet engines;
    if (names.contains("ffmpeg"))
        engines.ffmpeg = QStringLiteral("/usr/bin/ffmpeg");
    if (names.contains("soffice"))
        engines.soffice = QStringLiteral("/usr/bin/soffice");
    return engines;
}

// Names ending in "/" are made as folders, others as empty files.
QStringList makeItems(const test::TestEnvironment &env, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        const QString path = env.path("drop/" + name);
        if (name.endsWith('/')) {
            QDir().mkpath(path);
            // The final slash is cut because Qt sees an empty file name in a path that ends with
            // one: "photos.jpg/" is created as a folder and handed on as "photos.jpg".
            paths.append(path.chopped(1));
        } else {
            test::writeFile(path, "x");
            paths.append(path);
        }
    }
    return paths;
}

// Sets just enough for selection to work on: an identifier, the categories and an action. In the
// catalogue the zipEach preset has the target zip, an extension that none of the files used with
// these presets has, so hiding by target does not disturb the counts.
ConvertPreset syntheticPreset(const QString &id, QList<FileCategory> categories)
{
    ConvertPreset preset;
    preset.id = id;
    preset.label = id;
    preset.categories = categories;
    preset.action = ConvertAction::simple(ConvertAction::Kind::zipEach);
    return preset;
}

} // namespace

class ConvertCatalogueTest : public QObject
{
    Q_OBJECT
private slots:
    void categoriesHaveRawValuesTitlesAndSymbols()
    {
        // The first and last members are pinned along with the count, because the order of this
        // list is part of what is tested.
        const auto &all = FileCategories::all();
        QCOMPARE(all.size(), 14);
        QCOMPARE(all.first(), FileCategory::images);
        QCOMPARE(all.last(), FileCategory::mixed);
        // Raw values must survive a round trip for each category, so two categories sharing one
        // raw value would fail here.
        for (FileCategory category : all)
            QCOMPARE(FileCategories::fromRawValue(FileCategories::rawValue(category)), category);
        QCOMPARE(FileCategories::rawValue(FileCategory::codeTxt), QString("codeTxt"));
        // Lookup by raw value is exact: "images" is known, while "Images" and the empty string
        // give no value instead of a default category.
        QVERIFY(!FileCategories::fromRawValue("Images"));
        QVERIFY(!FileCategories::fromRawValue(""));
        // The expected titles are the Vietnamese ones, so this slot depends on that language being
        // the current one.
        QCOMPARE(FileCategories::title(FileCategory::archives), QString("Nén / lưu trữ"));
        QCOMPARE(FileCategories::title(FileCategory::video), QString("Video"));
        QCOMPARE(FileCategories::symbol(FileCategory::code), QString("chevron.left.forwardslash.chevron.right"));
    }

    // The sizes act as a tripwire: adding or removing an extension changes a count here and has to
    // be confirmed by hand. A swap of one extension for another keeps the count and passes.
    void extensionSetsHaveTheirMembers()
    {
        using namespace ExtensionSets;
        QCOMPARE(imageExts().size(), 24);
        QCOMPARE(documentExts().size(), 6);
        QCOMPARE(textExts().size(), 7);
        QCOMPARE(codeExts().size(), 58);
        QCOMPARE(codeTextExts().size(), 61);
        // This form of contains() tests for a subset. With 58 code extensions inside 61 code-text
        // ones, exactly three extensions belong to the larger set alone.
        QVERIFY(codeTextExts().contains(codeExts()));
        QCOMPARE(spreadsheetExts().size(), 7);
        QCOMPARE(presentationExts().size(), 6);
        QCOMPARE(audioExts().size(), 15);
        QCOMPARE(videoExts().size(), 13);
        QCOMPARE(dataExts().size(), 2);
        QCOMPARE(archiveExts().size(), 38);
        QCOMPARE(afconvertReadableExts().size(), 11);
        QCOMPARE(avVideoReadableExts().size(), 4);
    }

    // Letter case goes first and spelling variants second: "HTM" has to become "htm" before it can
    // fold to "html". Extensions without a variant are only lower-cased, and an empty one stays
    // empty.
    void normalizeExtFoldsVariants_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("folded");
        QTest::newRow("JPEG") << "JPEG"
                              << "jpg";
        QTest::newRow("tif") << "tif"
                             << "tiff";
        QTest::newRow("heif") << "heif"
                              << "heic";
        QTest::newRow("HTM") << "HTM"
                             << "html";
        QTest::newRow("aif") << "aif"
                             << "aiff";
        QTest::newRow("Markdown") << "Markdown"
                                  << "md";
        QTest::newRow("png") << "png"
                             << "png";
        QTest::newRow("PNG") << "PNG"
                             << "png";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizeExtFoldsVariants()
    {
        QFETCH(QString, ext);
        QFETCH(QString, folded);
        QCOMPARE(normalizeExt(ext), folded);
    }

    void fileCategoryOfOneItem_data()
    {
        QTest::addColumn<QString>("name"); // a trailing "/" makes a folder; "?" leaves the file missing
        QTest::addColumn<QString>("category");
        QTest::newRow("upper-case jpeg") << "photo.JPEG"
                                         << "images";
        QTest::newRow("upper-case pdf") << "Scan.PDF"
                                        << "pdf";
        QTest::newRow("mixed-case docx") << "report.Docx"
                                         << "documents";
        // A final .txt is looked through to the extension before it. "main.py.txt" counts as
        // codeTxt because of py, whereas "notes.log.txt" stays text because log does not count as
        // code.
        QTest::newRow("source with txt") << "main.py.txt"
                                         << "codeTxt";
        // The inner extension is judged differently from a final one: config.json alone is data
        // and index.html alone is text, yet both become codeTxt once .txt follows.
        QTest::newRow("json with txt") << "data.json.txt"
                                       << "codeTxt";
        QTest::newRow("html with txt") << "index.html.txt"
                                       << "codeTxt";
        QTest::newRow("plain txt") << "notes.txt"
                                   << "text";
        QTest::newRow("log with txt") << "notes.log.txt"
                                      << "text";
        QTest::newRow("csv") << "table.csv"
                             << "spreadsheets";
        QTest::newRow("tsv") << "table.tsv"
                             << "spreadsheets";
        QTest::newRow("json") << "config.json"
                              << "data";
        QTest::newRow("plist") << "Info.plist"
                               << "data";
        QTest::newRow("html") << "index.html"
                              << "text";
        QTest::newRow("markdown") << "README.md"
                                  << "text";
        QTest::newRow("xml") << "layout.xml"
                             << "code";
        QTest::newRow("keynote") << "talk.key"
                                 << "presentations";
        QTest::newRow("wma") << "song.wma"
                             << "audio";
        QTest::newRow("mkv") << "film.mkv"
                             << "video";
        // Only the last extension is needed to see an archive here, yet the name must not fall
        // into another category because of the inner tar.
        QTest::newRow("tar.gz") << "backup.tar.gz"
                                << "archives";
        // Parts of a split archive are known by pattern: three digits, or r or z in either case
        // followed by two digits. The rows "0001" and "z1" mark the edges, with one digit too many
        // and one too few.
        QTest::newRow("volume 001") << "backup.001"
                                    << "archives";
        QTest::newRow("volume Z01") << "backup.Z01"
                                    << "archives";
        QTest::newRow("volume r00") << "backup.r00"
                                    << "archives";
        // In QRegularExpression a dollar sign also matches just before a final line feed, so a
        // pattern anchored that way would take this name for a volume. The line feed belongs to
        // the name and must make it unknown.
        QTest::newRow("volume with a line feed after") << "backup.001\n"
                                                       << "mixed";
        QTest::newRow("four digits") << "backup.0001"
                                     << "mixed";
        QTest::newRow("z and one digit") << "backup.z1"
                                         << "mixed";
        QTest::newRow("no extension") << "README"
                                      << "mixed";
        QTest::newRow("unknown extension") << "data.xyz"
                                           << "mixed";
        // The leading dot must not turn the rest of the name into a recognised extension.
        QTest::newRow("hidden file") << ".bashrc"
                                     << "mixed";
        // Being a folder on disk outranks the extension, so this is not an image.
        QTest::newRow("folder named like an image") << "photos.jpg/"
                                                    << "folders";
        QTest::newRow("application bundle") << "Tool.app/"
                                            << "folders";
        // Nothing exists at this path, so only the name can decide. Without an extension, as in
        // the next row, the answer is mixed and not folders.
        QTest::newRow("missing file goes by name") << "?gone.png"
                                                   << "images";
        QTest::newRow("missing folder-like name") << "?gone"
                                                  << "mixed";
    }
    void fileCategoryOfOneItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, category);
        test::TestEnvironment env;
        QString path;
        // The mark is stripped and no file is made. In the other branch first() is valid because
        // exactly one name goes in and makeItems returns one path per name.
        if (name.startsWith('?'))
            path = env.path("drop/" + name.mid(1));
        else
            path = makeItems(env, {name}).first();
        QCOMPARE(FileCategories::rawValue(fileCategory(path)), category);
    }

    // Items agree on a category or the result is mixed, which is also the answer for an empty list
    // and for a lone unknown file.
    void commonCategoryOfSeveral_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("category");
        QTest::newRow("png and jpg") << QStringList{"a.png", "b.jpg"} << "images";
        QTest::newRow("png and pdf") << QStringList{"a.png", "b.pdf"} << "mixed";
        QTest::newRow("one unknown") << QStringList{"a.xyz"} << "mixed";
        QTest::newRow("empty") << QStringList{} << "mixed";
        QTest::newRow("two folders") << QStringList{"a/", "b/"} << "folders";
        // The first two are both code and only the third is text, so stopping after one comparison
        // would give the wrong answer.
        QTest::newRow("last differs") << QStringList{"a.py", "b.js", "c.txt"} << "mixed";
    }
    void commonCategoryOfSeveral()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, category);
        test::TestEnvironment env;
        QCOMPARE(FileCategories::rawValue(commonCategory(makeItems(env, names))), category);
    }

    void catalogueHasEveryIdentifierInOrder()
    {
        const QList<ConvertPreset> all = ConvertPreset::all();
        QCOMPARE(idsOf(all), kIdentifiers);
        // A set drops duplicates, so 68 here proves that the identifiers are distinct as well as
        // how many there are.
        QCOMPARE(QSet<QString>(kIdentifiers.begin(), kIdentifiers.end()).size(), 68);
        // The ring preset is reached through its own function and must stay out of the catalogue,
        // or it could be offered as an ordinary choice.
        QVERIFY(!idsOf(all).contains(ConvertPreset::compressRing().id));
        // The mx. prefix and isMixed() must agree in both directions: no mixed preset without the
        // prefix, and no prefix on another preset.
        for (const ConvertPreset &preset : all)
            QCOMPARE(preset.id.startsWith("mx."), preset.isMixed());
    }

    void targetExtensionOfEveryPreset()
    {
        const QList<ConvertPreset> all = ConvertPreset::all();
        // Checked before the loop because kTargets is indexed with the catalogue's positions. A
        // shorter table would be read past its end.
        QCOMPARE(kTargets.size(), all.size());
        for (qsizetype i = 0; i < all.size(); ++i) {
            const auto target = all[i].action.targetExtension();
            // A preset without a target is written as "-", so both cases compare as strings, and
            // the message names the preset that differs.
            QVERIFY2((target ? *target : QString("-")) == kTargets[i], qPrintable(all[i].id));
        }
    }

    void presetFieldsFollowTheCatalogue()
    {
        const QList<ConvertPreset> all = ConvertPreset::all();
        // The id must be one from the catalogue, because the iterator from find_if is dereferenced
        // as it comes. The result is a copy, so its fields can be read after the lambda returns.
        const auto byId = [&](const QString &id) {
            return *std::find_if(all.begin(), all.end(), [&](const ConvertPreset &p) { return p.id == id; });
        };
        QCOMPARE(byId("img.jpg70").action.quality, std::optional<double>(0.7));
        // img.jpg and img.jpg70 share the target jpg, and the suffix is what tells the second
        // one's output apart.
        QCOMPARE(byId("img.jpg70").suffix, std::optional<QString>("-70"));
        QCOMPARE(byId("img.half").action.scale, 0.5);
        QVERIFY(byId("img.gray").action.gray);
        QCOMPARE(byId("img.gray").label, QString("Thang xám"));
        QCOMPARE(byId("au.alac").detail, std::optional<QString>("Lossless"));
        QCOMPARE(byId("sp.csv").sourceExts->size(), 5);
        // ar.tgz has no target extension in kTargets, so it cannot be hidden by comparing targets.
        // This set does that job: backup.tar.gz ends in gz and is therefore excluded.
        QCOMPARE(byId("ar.tgz").excludeExts, (QSet<QString>{"tgz", "gz"}));
        QCOMPARE(byId("mx.txt").sourceExts, std::optional<QSet<QString>>(ExtensionSets::codeTextExts()));
        QCOMPARE(byId("vi.gif").needs, std::optional<ConvertEngine>(ConvertEngine::ffmpeg));
        // One preset may serve several categories, which is why a document preset appears for
        // plain text and for code saved with .txt.
        QCOMPARE(byId("doc.pdf").categories,
                 (QList<FileCategory>{FileCategory::documents, FileCategory::text, FileCategory::codeTxt}));
        const ConvertPreset ring = ConvertPreset::compressRing();
        QCOMPARE(ring.id, QString("dn.compress"));
        QCOMPARE(ring.label, QString("Nén"));
        // With no categories the ring preset cannot match a file by category.
        QVERIFY(ring.categories.isEmpty());
        QCOMPARE(rawValue(ConvertEngine::libreOffice), QString("libreOffice"));
        QCOMPARE(convertEngineFromRawValue("ffmpeg"), std::optional<ConvertEngine>(ConvertEngine::ffmpeg));
        QVERIFY(!convertEngineFromRawValue("LibreOffice"));
    }

    // Labels are turned into text when the catalogue is built, not when they are read. The English
    // list is therefore made first, the language is changed, and the old list must still read as
    // English.
    void labelsFollowTheInterfaceLanguage()
    {
        test::TestEnvironment env;
        Loc::shared().setLanguage(AppLanguage::en);
        const QList<ConvertPreset> english = ConvertPreset::all();
        const QString englishTitle = FileCategories::title(FileCategory::mixed);
        // Switching before the checks is what gives them meaning: a label looked up late would now
        // come out in Vietnamese. It also leaves the shared language at the value the other slots
        // expect.
        Loc::shared().setLanguage(AppLanguage::vi);
        const auto byId = [&](const QString &id) {
            return *std::find_if(english.begin(), english.end(), [&](const ConvertPreset &p) { return p.id == id; });
        };
        QCOMPARE(byId("img.gray").label, QString("Grayscale"));
        QCOMPARE(byId("pdf.png").detail, std::optional<QString>("One image per page"));
        QCOMPARE(byId("mx.zip").detail, std::optional<QString>("Merge into one file"));
        QCOMPARE(byId("img.png").label, QString("PNG"));
        // This detail and the ones for .txt, Lossless and 720p read the same in either language.
        QCOMPARE(byId("img.jpg70").detail, std::optional<QString>("70%"));
        QCOMPARE(byId("code.txt").detail, std::optional<QString>("+ .txt"));
        QCOMPARE(byId("au.alac").detail, std::optional<QString>("Lossless"));
        QCOMPARE(byId("vi.mp4_720").detail, std::optional<QString>("720p"));
        QCOMPARE(englishTitle, QString("Multiple file types"));
        // Index 10 is img.gray, as in kIdentifiers. The index is used because byId searches the
        // English list.
        QCOMPARE(ConvertPreset::all()[10].label, QString("Thang xám")); // rebuilt in the new language
    }

    void presetsOfOneCategory()
    {
        // The result follows the catalogue, not the names: the document presets precede
        // code.restore because they stand earlier in the list.
        QCOMPARE(idsOf(ConvertPreset::presets(FileCategory::codeTxt)),
                 (QStringList{"doc.pdf", "doc.docx", "code.restore"}));
        QCOMPARE(idsOf(ConvertPreset::presets(FileCategory::folders)), (QStringList{"fo.zip", "fo.tgz"}));
        QCOMPARE(ConvertPreset::presets(FileCategory::images).size(), 11);
    }

    // Each row gives the dropped names, the installed tools, the identifiers switched off and the
    // exact presets expected in order. Neighbouring rows mostly differ in one of these, so a
    // failing row points to the rule involved.
    void selectionForDraggedFiles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("tools");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QStringList>("expected");
        // The eleven image presets without img.png. A preset is hidden when the dropped files
        // already have its target extension, which is what happens to img.png for a PNG.
        const QStringList imagesButPng = {"img.jpg", "img.jpg70", "img.heic", "img.tiff", "img.bmp",
                                          "img.gif", "img.ico",   "img.pdf",  "img.half", "img.gray"};
        QTest::newRow("empty drop") << QStringList{} << "ffmpeg soffice" << QStringList{} << QStringList{};
        QTest::newRow("one png") << QStringList{"a.png"} << "" << QStringList{} << imagesButPng;
        // One file is a PNG and the other a JPEG, so neither target is shared by the whole drop
        // and all eleven presets come back.
        QTest::newRow("png and jpg") << QStringList{"a.png", "b.jpg"} << "" << QStringList{}
                                     << QStringList{"img.png"} + imagesButPng;
        // The extension is normalised before the comparison, so .jpeg hides img.jpg. img.jpg70 has
        // the same target but remains, since it still changes the quality.
        QTest::newRow("jpeg folds to jpg") << QStringList{"a.jpeg"} << "" << QStringList{}
                                           << QStringList{"img.png", "img.jpg70", "img.heic", "img.tiff", "img.bmp",
                                                          "img.gif", "img.ico",   "img.pdf",  "img.half", "img.gray"};
        // The two files have different categories, yet document presets that serve both are still
        // offered, followed by the mixed ones. doc.docx remains because only one of the files is a
        // docx. mx.txt is absent, since docx is not among its source extensions.
        QTest::newRow("docx and txt with LibreOffice")
            << QStringList{"a.docx", "b.txt"} << "soffice" << QStringList{}
            << QStringList{"doc.pdf", "doc.docx", "doc.odt", "doc.rtf", "doc.html", "doc.txt", "mx.zip", "mx.zipEach"};
        QTest::newRow("docx and txt without LibreOffice")
            << QStringList{"a.docx", "b.txt"} << "" << QStringList{} << QStringList{"mx.zip", "mx.zipEach"};
        // doc.pdf does not depend on LibreOffice for text alone, while the previous row shows that
        // a docx in the drop takes it away.
        QTest::newRow("text without LibreOffice prints to PDF")
            << QStringList{"a.md"} << "" << QStringList{} << QStringList{"doc.pdf"};
        QTest::newRow("folder and file") << QStringList{"dir/", "a.png"} << "" << QStringList{}
                                         << QStringList{"mx.zip", "mx.zipEach"};
        QTest::newRow("unknown extension")
            << QStringList{"a.xyz"} << "" << QStringList{} << QStringList{"mx.zip", "mx.zipEach"};
        // json counts as data and py as code, so no code preset covers both. Both extensions are
        // in the source set of mx.txt, which therefore joins the two zip presets.
        QTest::newRow("code-like mixed drag")
            << QStringList{"a.json", "b.py"} << "" << QStringList{} << QStringList{"mx.txt", "mx.zip", "mx.zipEach"};
        QTest::newRow("two languages with LibreOffice") << QStringList{"a.py", "b.js"} << "soffice" << QStringList{}
                                                        << QStringList{"code.txt", "code.pdf", "code.docx"};
        QTest::newRow("two languages without LibreOffice")
            << QStringList{"a.py", "b.js"} << "" << QStringList{} << QStringList{"code.txt", "code.pdf"};
        // An empty result is a valid answer: files with a known common category do not fall back
        // to the mixed zip presets when a tool is absent.
        QTest::newRow("wav without ffmpeg") << QStringList{"a.wav"} << "" << QStringList{} << QStringList{};
        QTest::newRow("wav with ffmpeg") << QStringList{"a.wav"} << "ffmpeg" << QStringList{}
                                         << QStringList{"au.m4a",  "au.mp3", "au.flac", "au.aiff",
                                                        "au.alac", "au.caf", "au.ogg",  "au.opus"};
        QTest::newRow("wma with ffmpeg") << QStringList{"a.wma"} << "ffmpeg" << QStringList{}
                                         << QStringList{"au.m4a",  "au.mp3", "au.wav", "au.flac", "au.aiff",
                                                        "au.alac", "au.caf", "au.ogg", "au.opus"};
        QTest::newRow("mov without ffmpeg") << QStringList{"a.mov"} << "soffice" << QStringList{} << QStringList{};
        QTest::newRow("mov with ffmpeg") << QStringList{"a.mov"} << "ffmpeg" << QStringList{}
                                         << QStringList{"vi.mp4",  "vi.mp4_720", "vi.m4a", "vi.mp3",
                                                        "vi.webm", "vi.mkv",     "vi.gif"};
        // Only the conversions to TSV and JSON work without a tool here. With LibreOffice, in the
        // next row, the remaining formats join them in catalogue order, and sp.csv stays hidden.
        QTest::newRow("csv without LibreOffice")
            << QStringList{"a.csv"} << "" << QStringList{} << QStringList{"sp.tsv", "sp.json"};
        QTest::newRow("csv with LibreOffice")
            << QStringList{"a.csv"} << "soffice" << QStringList{}
            << QStringList{"sp.pdf", "sp.xlsx", "sp.ods", "sp.html", "sp.tsv", "sp.json"};
        // Source extensions narrow the choice within a category: sp.tsv and sp.json are offered
        // for a csv but not for an xlsx.
        QTest::newRow("xlsx with LibreOffice") << QStringList{"a.xlsx"} << "soffice" << QStringList{}
                                               << QStringList{"sp.pdf", "sp.ods", "sp.csv", "sp.html"};
        // ar.tgz is dropped through its excluded extensions, whereas ar.zip in the next row is
        // dropped because its target equals the source.
        QTest::newRow("tar.gz hides tar.gz")
            << QStringList{"a.tar.gz"} << "" << QStringList{} << QStringList{"ar.extract", "ar.zip"};
        QTest::newRow("zip hides zip") << QStringList{"a.zip"} << "" << QStringList{}
                                       << QStringList{"ar.extract", "ar.tgz"};
        QTest::newRow("split volumes") << QStringList{"a.001", "a.002"} << "" << QStringList{}
                                       << QStringList{"ar.extract", "ar.zip", "ar.tgz"};
        // A prefix is not a category: code.json.txt is offered for a data file, and it comes first
        // because it stands earlier in the catalogue.
        QTest::newRow("json data") << QStringList{"a.json"} << "" << QStringList{}
                                   << QStringList{"code.json.txt", "da.plist", "da.csv", "da.pretty", "da.min"};
        QTest::newRow("source with txt") << QStringList{"a.py.txt"} << "" << QStringList{}
                                         << QStringList{"doc.pdf", "code.restore"};
        // The negative lookahead keeps each entry except img.jpg70, so the expected list is the
        // PNG list with one item removed.
        QTest::newRow("one preset switched off")
            << QStringList{"a.png"} << "" << QStringList{"img.jpg70"}
            << QStringList(imagesButPng).filter(QRegularExpression("^(?!img.jpg70$)"));
        // Neither a different letter case nor the bare prefix "img" may switch off a preset.
        QTest::newRow("identifiers compare exactly")
            << QStringList{"a.png"} << "" << QStringList{"IMG.JPG70", "img"} << imagesButPng;
        // The identifiers come from the catalogue itself, so a new image preset is covered without
        // editing the row. Switching them all off leaves nothing, not the mixed presets.
        QTest::newRow("every image preset switched off")
            << QStringList{"a.png"} << "" << idsOf(ConvertPreset::presets(FileCategory::images)) << QStringList{};
    }
    void selectionForDraggedFiles()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, tools);
        QFETCH(QStringList, disabled);
        QFETCH(QStringList, expected);
        test::TestEnvironment env;
        const QStringList paths = makeItems(env, names);
        const auto presets = ConvertPreset::applicable(
            paths, toolsFrom(tools), QSet<QString>(disabled.begin(), disabled.end()), everyImageType());
        QCOMPARE(idsOf(presets), expected);
    }

    void imagePresetsFollowWritableTypes()
    {
        test::TestEnvironment env;
        const QStringList paths = makeItems(env, {"a.png"});
        // With JPEG as the only writable type, the presets for other image formats go. img.pdf,
        // img.half and img.gray do not hang on a listed type of their own and remain.
        QCOMPARE(idsOf(ConvertPreset::applicable(paths, {}, {}, {"public.jpeg"})),
                 (QStringList{"img.jpg", "img.jpg70", "img.pdf", "img.half", "img.gray"}));
        // The real set may hold more types than these, so only three members are required.
        const QSet<QString> &present = writableImageTypes();
        QVERIFY(present.contains("public.png"));
        QVERIFY(present.contains("public.jpeg"));
        QVERIFY(present.contains("public.tiff"));
    }

    // Shows how the limit of twelve is shared out. Mixed presets are placed last and keep their
    // places, and ordinary ones fill what is left in catalogue order.
    void atMostTwelveWithMixedPresetsLast()
    {
        test::TestEnvironment env;
        QList<ConvertPreset> catalogue;
        for (int i = 0; i < 15; ++i)
            catalogue.append(syntheticPreset(QString("r%1").arg(i), {FileCategory::images, FileCategory::pdf}));
        // Inserting at 0, 2 and 4 gives mx.0, r0, mx.1, r1, mx.2, r2 and so on, so the mixed
        // presets start out scattered and selection has to move them to the end.
        for (int i = 0; i < 3; ++i)
            catalogue.insert(i * 2, syntheticPreset(QString("mx.%1").arg(i), {FileCategory::mixed}));

        // A single image does not call for mixed presets, so the fifteen ordinary ones are cut to
        // r0 through r11.
        const auto single = ConvertPreset::select(catalogue, makeItems(env, {"a.png"}), {}, {}, {});
        QCOMPARE(single.size(), 12);
        QCOMPARE(single.first().id, QString("r0"));
        QCOMPARE(single.last().id, QString("r11"));

        // Two categories bring in the three mixed presets, which leaves 12 - 3 = 9 places: r0 to
        // r8 at indexes 0 to 8, then mx.0 to mx.2.
        const auto mixed = ConvertPreset::select(catalogue, makeItems(env, {"b.png", "c.pdf"}), {}, {}, {});
        QCOMPARE(mixed.size(), 12);
        QCOMPARE(mixed[8].id, QString("r8"));
        QCOMPARE(idsOf(mixed.mid(9)), (QStringList{"mx.0", "mx.1", "mx.2"}));

        // Eleven more make fourteen mixed presets, which is over the limit. All fourteen are kept
        // and no ordinary preset finds room, so the limit only ever cuts ordinary ones.
        for (int i = 3; i < 14; ++i)
            catalogue.append(syntheticPreset(QString("mx.%1").arg(i), {FileCategory::mixed}));
        const auto onlyMixed = ConvertPreset::select(catalogue, makeItems(env, {"d.png", "e.pdf"}), {}, {}, {});
        QCOMPARE(onlyMixed.size(), 14);
        QVERIFY(onlyMixed.first().id.startsWith("mx."));
    }
};

// Runs the slots with a core application, without a display. The include after it is needed
// because a Q_OBJECT class defined in a source file has its generated code compiled here.
QTEST_GUILESS_MAIN(ConvertCatalogueTest)
#include "tst_ConvertCatalogue.moc"
