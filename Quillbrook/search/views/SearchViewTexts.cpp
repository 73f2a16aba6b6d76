/*
 * Builds the texts of the search views from plain values, with no state of its own. The Vietnamese
 * literals are the source strings handed to the localization helpers, so changing one also changes
 * what is looked up. Where several conditions can hold at once, as in statusMessage(), the order
 * of the tests decides which text wins.
 */
#include "SearchViewTexts.h"

#include "IndexPaths.h"
#include "Localized.h"

#include <QLocale>

#include <cerrno>

namespace qb::SearchViewTexts {

// The folder's name is what follows the last slash: “/srv/docs” gives “docs”. A path without a
// slash is used whole, since -1 + 1 is 0, and “/” leaves an empty name, which is shown as “/”.
QString placeholder(SearchScope scope, const std::optional<QString> &currentFolder)
{
    if (scope == SearchScope::global)
        return localized(QStringLiteral("Tìm trong toàn bộ index…"));
    if (currentFolder) {
        QString name = currentFolder->mid(currentFolder->lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty())
            name = QStringLiteral("/");
        return localizedFormat(QStringLiteral("Tìm trong “%@”…"), {shownName(name)});
    }
    return localized(QStringLiteral("Tìm file, thư mục…"));
}

// The two suffixes are independent, so a list that is loading and truncated shows both, loading
// first. The limit is written into the text, not taken from total, and must be changed along with
// the real one.
QString folderCount(int total, bool loading, bool truncated)
{
    QString text = localizedCount(QStringLiteral("%@ mục"), total, {countText(total)});
    if (loading)
        text += localized(QStringLiteral(" · đang nạp…"));
    if (truncated)
        text += localized(QStringLiteral(" · giới hạn 20.000"));
    return text;
}

QString globalLocation(qint64 fileCount)
{
    return localizedCount(QStringLiteral("Toàn bộ index · %@ mục"), fileCount, {countText(fileCount)});
}

QString resultCount(qsizetype count)
{
    return localizedCount(QStringLiteral("%@ kết quả"), count, {countText(count)});
}

QString detailPathLine(const QString &path, const QString &home)
{
    // An index of 0 is an item directly under the root, so “/etc” gives “/”; -1, a path without a
    // slash, gives the same.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    if (folder == home)
        return QStringLiteral("~");
    // The slash added to home keeps “/home/u2/docs” from matching “/home/u”. For “/home/u/docs”,
    // mid(8) drops home and its slash, giving “~/docs”.
    if (home != QLatin1String("/") && folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~/") + folder.mid(home.size() + 1);
    return folder;
}

// Tested in order: loading, a failed read, a query without results, then the empty state of the
// scope. A read error counts only in the folder scope, where it hides the query message, because
// an unread folder says nothing about matches.
StatusMessage statusMessage(bool loading, SearchScope scope, const QString &query, qint64 fileCount, int rootCount,
                            int readError)
{
    const bool global = scope == SearchScope::global;
    if (loading)
        return {
            true, {}, localized(global ? QStringLiteral("Đang tìm…") : QStringLiteral("Đang đọc thư mục…")), {}, false};
    if (!global && readError != 0) {
        // readError is an errno value. Failures other than missing permission get the title
        // without an explanation.
        const bool forbidden = readError == EACCES || readError == EPERM;
        return {false, QStringLiteral("lock"), localized(QStringLiteral("Không đọc được thư mục này")),
                forbidden ? localized(QStringLiteral("Bạn không có quyền xem nội dung của nó.")) : QString(), false};
    }
    if (!query.isEmpty()) {
        return {false, QStringLiteral("doc.questionmark"),
                localizedFormat(QStringLiteral("Không có kết quả cho “%@”"), {query}),
                global ? QString() : localized(QStringLiteral("Nhấn Tab để tìm trong toàn bộ index")), false};
    }
    if (!global)
        return {false, QStringLiteral("folder"), localized(QStringLiteral("Thư mục trống")), {}, false};
    // Reached only in global scope with an empty query. With no indexed folder the line says so
    // and the last field becomes true, which no other branch does.
    const QString line = rootCount > 0 ? localizedFormat(QStringLiteral("%@ mục trong %@ thư mục gốc"),
                                                         {countText(fileCount), countText(rootCount)})
                                       : localized(QStringLiteral("Chưa có thư mục nào được index."));
    return {false, QStringLiteral("externaldrive.badge.magnifyingglass"),
            localized(QStringLiteral("Gõ để tìm trong toàn bộ index")), line, rootCount == 0};
}

// These hints are plain text, not derived from decideSearchKey(), so a changed key must be changed
// here and in the short set too.
QList<KeyHint> fullKeyHints()
{
    return {{QStringLiteral("↑↓"), localized(QStringLiteral("chọn"))},
            {QStringLiteral("Enter"), localized(QStringLiteral("mở / vào"))},
            {QStringLiteral("←"), localized(QStringLiteral("lên"))},
            {QStringLiteral("Ctrl+Enter"), localized(QStringLiteral("trình quản lý file"))},
            {QStringLiteral("Tab"), localized(QStringLiteral("phạm vi"))},
            {QStringLiteral("Esc"), localized(QStringLiteral("đóng"))}};
}

QList<KeyHint> shortKeyHints()
{
    return {{QStringLiteral("↑↓"), localized(QStringLiteral("chọn"))},
            {QStringLiteral("Enter"), localized(QStringLiteral("mở"))},
            {QStringLiteral("Esc"), localized(QStringLiteral("đóng"))}};
}

QString actionHint(bool isFolder)
{
    return localized(isFolder ? QStringLiteral("Enter Vào") : QStringLiteral("Enter Mở"));
}

QString openTitle(bool isFolder)
{
    return localized(isFolder ? QStringLiteral("Vào thư mục") : QStringLiteral("Mở"));
}

// Same wording as openTitle() with the key added; the two should change together.
QString openHelp(bool isFolder)
{
    return localized(isFolder ? QStringLiteral("Vào thư mục (Enter)") : QStringLiteral("Mở (Enter)"));
}

} // namespace qb::SearchViewTexts
