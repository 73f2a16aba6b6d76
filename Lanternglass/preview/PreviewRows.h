#pragma once

#include "PreviewResult.h"

#include <QList>
#include <QSet>
#include <QString>

namespace qb {

// Which content the preview shows under its header, the first that applies.
enum class PreviewContent { password, unreadable, list, empty };
PreviewContent previewContent(const PreviewResult &result);

// A name as the filter compares it: case and accents ignored ("Tài liệu" is "tai lieu"), while
// "đ" stays a letter of its own.
QString foldedForFilter(const QString &text);

// Which rows the list shows for a filter text and the collapsed folders: with a filter (text
// other than spaces and tabs), every item whose name contains it, the tree's folding ignored;
// without one, every item that lies below no collapsed folder.
class RowVisibility final
{
public:
    RowVisibility(const QString &filter, const QSet<QString> &collapsed);
    bool filterActive() const { return !m_filter.isEmpty(); }
    // `foldedName` is foldedForFilter(item.name), computed once per item by the caller.
    bool accepts(const PreviewItem &item, const QString &foldedName) const;

private:
    QString m_filter; // folded and trimmed
    QStringList m_prefixes; // each collapsed folder's path followed by "/"
};

// The indexes of result.items the list shows, in their order.
QList<int> visibleRows(const QList<PreviewItem> &items, const QString &filter, const QSet<QString> &collapsed);

// The symbol of a row: folders, then the file's extension by kind, "doc.fill" otherwise.
QString iconForExtension(const PreviewItem &item);

// The second line of a row in filter mode: the folder the item lies in, relative to the
// previewed folder, or "(gốc)" at the top.
QString parentLocation(const PreviewItem &item, const PreviewResult &result);

// The header's preview button and a double click act on files only.
bool canPreview(const PreviewItem *item);

} // namespace qb
