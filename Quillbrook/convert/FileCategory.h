#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QRegularExpression;

namespace qb {

// The kinds of dragged files the Donut tells apart, in the order the settings pane lists them.
enum class FileCategory {
    images,
    pdf,
    documents,
    text,
    code,
    codeTxt, // source files carrying an added ".txt" (main.py.txt)
    spreadsheets,
    presentations,
    audio,
    video,
    data,
    archives,
    folders,
    mixed, // no known category, or files that do not share one
};

namespace FileCategories {
// The fourteen categories in declaration order.
const QList<FileCategory> &all();
// The case name ("codeTxt"), which is also what lists of categories are keyed by.
QString rawValue(FileCategory category);
// Exactly the fourteen case names are accepted.
std::optional<FileCategory> fromRawValue(const QString &raw);
// Looked up in the translation table on every call, so it follows the interface language.
QString title(FileCategory category);
QString symbol(FileCategory category);
} // namespace FileCategories

// Lower-case extensions without the dot. Built once, thread-safe, never changed afterwards.
namespace ExtensionSets {
const QSet<QString> &imageExts();
const QSet<QString> &pdfExts();
const QSet<QString> &documentExts();
const QSet<QString> &textExts();
const QSet<QString> &codeExts();
const QSet<QString> &codeTextExts(); // codeExts plus json, html, htm
const QSet<QString> &spreadsheetExts();
const QSet<QString> &presentationExts();
const QSet<QString> &audioExts();
const QSet<QString> &videoExts();
const QSet<QString> &dataExts();
const QSet<QString> &archiveExts();
// Audio and video that the media conversions accept as sources; ffmpeg reads each of them.
const QSet<QString> &afconvertReadableExts();
const QSet<QString> &avVideoReadableExts();
} // namespace ExtensionSets

// Volume extensions of split archives: name.001, name.z01, name.r00.
const QRegularExpression &multiPartVolumePattern();

// Lower-cases an extension and folds its variants (jpeg→jpg, tif→tiff, heif→heic, htm→html,
// aif→aiff, markdown→md), so extensions can be compared with a preset's lists.
QString normalizeExt(const QString &extension);

// The lower-cased last extension of a path's file name ("" when it has none).
QString pathExtension(const QString &path);

// The category of one file; a folder (or a bundle) is `folders`, a missing file goes by its name.
FileCategory fileCategory(const QString &path);
// The category every path shares, else `mixed` (also for an empty list).
FileCategory commonCategory(const QStringList &paths);

} // namespace qb
