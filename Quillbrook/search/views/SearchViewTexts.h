#pragma once

#include "SearchScope.h"

#include <QList>
#include <QString>
#include <optional>

namespace qb {

// The texts and choices of the quick-search panel that are worth testing without pixels. Every
// text is in the interface language.
namespace SearchViewTexts {

QString placeholder(SearchScope scope, const std::optional<QString> &currentFolder);
// "%@ mục", then " · đang nạp…" while loading and " · giới hạn 20.000" when cut short.
QString folderCount(int total, bool loading, bool truncated);
QString globalLocation(qint64 fileCount);
QString resultCount(qsizetype count);
// The folder of `path`, with the home folder written "~".
QString detailPathLine(const QString &path, const QString &home);

// What the result area says when it has no rows.
struct StatusMessage {
    bool spinner = false;
    QString symbol; // empty with the spinner
    QString title;
    QString hint; // a second line, may be empty
    bool offersAddFolders = false;
    bool operator==(const StatusMessage &) const = default;
};
// `readError`: why the shown folder could not be read (an errno value), 0 when it was.
StatusMessage statusMessage(bool loading, SearchScope scope, const QString &query, qint64 fileCount, int rootCount,
                            int readError = 0);

// One key hint of the footer: a key cap shown as written and its word in the interface language.
struct KeyHint {
    QString key;
    QString word;
    bool operator==(const KeyHint &) const = default;
};
QList<KeyHint> fullKeyHints();
QList<KeyHint> shortKeyHints();

// The labels of the result row and the detail bar for a folder (that is not a package) or any
// other entry.
QString actionHint(bool isFolder);
QString openTitle(bool isFolder);
QString openHelp(bool isFolder);

} // namespace SearchViewTexts
} // namespace qb
