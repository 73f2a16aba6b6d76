/*
 * Holds the rules that turn a listing into rows: what content to show, which items pass, and which
 * symbol and location a row carries. RowVisibility prepares the filter text and the folded
 * folders' prefixes once, then judges items one by one; visibleRows applies it to a whole list.
 * Filter text and names go through foldedForFilter alike, since they are compared letter by letter
 * afterwards.
 */
#include "PreviewRows.h"

#include "Loc.h"

#include <QFileInfo>
#include <algorithm>

namespace qb {
namespace {

// Spaces and tabs only: a filter text never holds line breaks worth keeping.
QString trimmedFilter(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts a hidden file's name and is no extension: ".zip" gives nothing,
    // "a.tar.GZ" gives "gz".
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

QString deleteLastPathComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // The parent of "/a" is the root, not an empty text.
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

PreviewContent previewContent(const PreviewResult &result)
{
    // Checked before the error message, so a listing that carries both is shown as protected by a
    // password.
    if (result.isPasswordProtected)
        return PreviewContent::password;
    if (result.errorMessage)
        return PreviewContent::unreadable;
    return result.items.isEmpty() ? PreviewContent::empty : PreviewContent::list;
}

QString foldedForFilter(const QString &text)
{
    // Most names are plain ASCII: nothing to decompose, and folding is lowering A–Z.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    // Form D splits "à" into "a" and a combining mark, and dropping such marks leaves the bare
    // letter. "đ" has no decomposition, so it passes unchanged.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

RowVisibility::RowVisibility(const QString &filter, const QSet<QString> &collapsed)
    : m_filter(foldedForFilter(trimmedFilter(filter)))
{
    // The slash keeps a folded "docs" from hiding "docs2/a.txt", and leaves the folder's own row
    // visible.
    for (const QString &path : collapsed)
        m_prefixes.append(path + QLatin1Char('/'));
}

bool RowVisibility::accepts(const PreviewItem &item, const QString &foldedName) const
{
    if (filterActive())
        return foldedName.contains(m_filter);
    for (const QString &prefix : m_prefixes) {
        if (item.relativePath.startsWith(prefix))
            return false;
    }
    return true;
}

QList<int> visibleRows(const QList<PreviewItem> &items, const QString &filter, const QSet<QString> &collapsed)
{
    const RowVisibility visibility(filter, collapsed);
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i) {
        // The name is folded only when a filter will read it.
        if (visibility.accepts(items[i], visibility.filterActive() ? foldedForFilter(items[i].name) : QString()))
            rows.append(i);
    }
    return rows;
}

QString iconForExtension(const PreviewItem &item)
{
    if (item.isDirectory)
        return QStringLiteral("folder.fill");
    struct Kind {
        QStringList extensions;
        const char *symbol;
    };
    static const QList<Kind> kinds = {
        {{"pdf"}, "doc.richtext.fill"},
        {{"jpg", "jpeg", "png", "gif", "heic", "webp", "tiff", "bmp", "svg"}, "photo.fill"},
        {{"mp4", "mov", "avi", "mkv", "m4v"}, "film.fill"},
        {{"mp3", "wav", "aac", "flac", "m4a"}, "music.note"},
        {{"zip", "rar", "7z", "tar", "gz", "xz", "bz2", "tgz"}, "doc.zipper"},
        {{"xls", "xlsx", "xlsm", "csv", "numbers"}, "tablecells.fill"},
        {{"doc", "docx", "pages", "txt", "rtf", "md"}, "doc.text.fill"},
        {{"ppt", "pptx", "key"}, "rectangle.on.rectangle.fill"},
        {{"xml", "html", "json", "swift", "js", "css"}, "chevron.left.forwardslash.chevron.right"},
        {{"app"}, "app.fill"},
    };
    const QString extension = pathExtension(item.name);
    if (!extension.isEmpty()) {
        for (const Kind &kind : kinds) {
            if (kind.extensions.contains(extension))
                return QString::fromLatin1(kind.symbol);
        }
    }
    return QStringLiteral("doc.fill");
}

QString parentLocation(const PreviewItem &item, const PreviewResult &result)
{
    QString parent = deleteLastPathComponent(item.relativePath);
    // Items of a folder can carry the source's own path in front: with source "/data/pics" and
    // item "/data/pics/b/c.png" the parent "/data/pics/b" becomes "b". An item directly in the
    // source leaves nothing and gets the label for the top.
    if (!result.isArchive && result.sourceURL) {
        const QString source = result.sourceURL->toLocalFile();
        if (parent.startsWith(source)) {
            parent.remove(0, source.size());
            if (parent.startsWith(QLatin1Char('/')))
                parent.remove(0, 1);
        }
    }
    return parent.isEmpty() ? localized(QStringLiteral("(gốc)")) : parent;
}

bool canPreview(const PreviewItem *item)
{
    return item && !item->isDirectory;
}

} // namespace qb
