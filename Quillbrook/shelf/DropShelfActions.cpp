/*
 * Builds the context menu of a shelf and carries out the entry actions that need no background
 * job, along with the clean-up after a drag out. Work on the desktop goes through the optional
 * callbacks in m_services; where the menu checks a callback it leaves the entry out, and the
 * actions check again because they can be called directly. Changes to the shelf end in
 * removeItems, which may also close it.
 */
#include "DropShelfController.h"

#include "AppSettings.h"
#include "FileTree.h"
#include "Localized.h"
#include "ShelfModel.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace qb {
namespace {

// Goes by the file name's last suffix, ignoring case: "a.PDF" counts, "a.pdf.zip" does not. The
// shelf's order is kept, so it is also the order handed to the merge.
QStringList pdfPaths(const QList<ShelfItem> &items)
{
    QStringList out;
    for (const ShelfItem &item : items) {
        if (QFileInfo(item.path()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            out.append(item.path());
    }
    return out;
}

} // namespace

// Each action holds its own copy of the items or their ids, so the menu may outlive the list it
// was made from. An empty selection gives an empty menu, without stray separators.
QList<ShelfMenuEntry> DropShelfController::contextMenu(const QList<ShelfItem> &items, ShelfModel *model)
{
    QList<ShelfMenuEntry> menu;
    if (items.isEmpty())
        return menu;
    // The entries act on the items as listed now; a shelf gone meanwhile is skipped.
    const QPointer<ShelfModel> shelf(model);
    // A default entry has no action, which is what makes it a separator.
    const ShelfMenuEntry separator;
    auto add = [&](const QString &title, const char *symbol, std::function<void()> action) {
        menu.append({title, QString::fromLatin1(symbol), std::move(action)});
    };
    const QString count = countText(items.size());
    const bool one = items.size() == 1;
    add(one ? localized(QStringLiteral("Mở")) : localizedCount(QStringLiteral("Mở %@ mục"), items.size(), {count}),
        "arrow.up.forward.app", [this, items] { openItems(items); });
    add(localized(QStringLiteral("Hiện trong trình quản lý file")), "folder", [this, items] { revealItems(items); });
    if (m_services.preview)
        add(localized(QStringLiteral("Xem nhanh")), "eye", [this, items] { previewItems(items); });
    menu.append(separator);
    if (m_services.chooseFolder) {
        add(localized(QStringLiteral("Sao chép tới…")), "doc.on.doc",
            [this, items, shelf] { chooseFolderAndTransfer(items, false, shelf); });
        add(localized(QStringLiteral("Di chuyển tới…")), "folder.badge.plus",
            [this, items, shelf] { chooseFolderAndTransfer(items, true, shelf); });
    }
    add(localized(QStringLiteral("Nén thành ZIP")), "doc.zipper",
        [this, items, shelf] { compressToZip(items, shelf); });
    // The title counts the PDFs, not the selection: five entries with two PDFs offer to merge 2.
    // The action gets all items, and mergePDFs filters them again with the same function.
    if (const QStringList pdfs = pdfPaths(items); !pdfs.isEmpty() && m_services.mergePDFs)
        add(localizedCount(QStringLiteral("Hợp nhất %@ PDF…"), pdfs.size(), {countText(pdfs.size())}), "doc.on.doc",
            [this, items] { mergePDFs(items); });
    menu.append(separator);
    add(localized(QStringLiteral("Sao chép đường dẫn")), "link", [this, items, shelf] { copyPaths(items, shelf); });
    menu.append(separator);
    // Removal needs only the ids, so it still finds the right entries if the shelf's order has
    // changed since the menu was built.
    QSet<QUuid> ids;
    for (const ShelfItem &item : items)
        ids.insert(item.id);
    add(one ? localized(QStringLiteral("Bỏ khỏi kệ")) : localizedCount(QStringLiteral("Bỏ %@ mục khỏi kệ"), items.size(), {count}),
        "minus.circle", [this, ids, shelf] { removeItems(ids, shelf); });
    return menu;
}

void DropShelfController::openItems(const QList<ShelfItem> &items)
{
    if (!m_services.open)
        return;
    for (const ShelfItem &item : items)
        m_services.open(item.url);
}

void DropShelfController::revealItems(const QList<ShelfItem> &items)
{
    if (items.isEmpty() || !m_services.reveal)
        return;
    QList<QUrl> urls;
    for (const ShelfItem &item : items)
        urls.append(item.url);
    // One call with all the URLs, unlike openItems, which makes one call per item.
    m_services.reveal(urls);
}

void DropShelfController::previewItems(const QList<ShelfItem> &items)
{
    if (!m_services.preview)
        return;
    // mid clamps to the list's length, so a selection shorter than the limit is used whole; with
    // 25 items the last five get no preview.
    for (const ShelfItem &item : items.mid(0, kPreviewLimit))
        m_services.preview(item.path());
}

void DropShelfController::copyPaths(const QList<ShelfItem> &items, ShelfModel *model)
{
    if (items.isEmpty())
        return;
    QStringList paths;
    for (const ShelfItem &item : items)
        paths.append(item.path());
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
    flash(localizedCount(QStringLiteral("Đã sao chép %@ đường dẫn"), items.size(), {countText(items.size())}), model);
}

void DropShelfController::mergePDFs(const QList<ShelfItem> &items)
{
    const QStringList pdfs = pdfPaths(items);
    if (!pdfs.isEmpty() && m_services.mergePDFs)
        m_services.mergePDFs(pdfs);
}

// Collects the ids first and removes them in one call at the end, since removeItems may close the
// shelf and must not run while its items are being walked.
void DropShelfController::dragEnded(Qt::DropAction action, const QSet<QUuid> &ids, bool move, ShelfModel *model)
{
    if (!model)
        return;
    QSet<QUuid> gone;
    for (const ShelfItem &item : model->items()) {
        // Tests the disk, not the reported action, because a target may move the file itself and
        // report something else. Entries outside the drag are not looked at.
        if (ids.contains(item.id) && !itemExists(item.path()))
            gone.insert(item.id);
    }
    // A move counts only when both the reported action and `move` say so. With three dragged
    // entries and one file gone, a performed move removes three, an ignored drop removes one, and
    // a copy removes one unless the setting below adds the rest.
    if (action == Qt::MoveAction && move)
        gone.unite(ids);
    else if (action == Qt::IgnoreAction) {
        removeItems(gone, model);
        return;
    }
    if (AppSettings::shared().value<bool>(AppSettings::Key::dsRemoveAfterDragOut))
        gone.unite(ids);
    removeItems(gone, model);
}

} // namespace qb
