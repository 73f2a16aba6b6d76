/*
 * Turns shelf state into the choices and texts the views show, using free functions that keep no
 * state of their own. Mode and status depend on plain values, while the selection rules read the
 * model and return lists of entries. Those rules are shared by drags and commands, so changing one
 * changes what its callers act on.
 */
#include "ShelfViewState.h"

#include "ByteCountText.h"
#include "Localized.h"
#include "ShelfModel.h"

#include <QFileInfo>

namespace qb::ShelfViewState {

Middle middle(int itemCount, bool advanced)
{
    if (itemCount == 0)
        return Middle::dropZone;
    return advanced ? Middle::list : Middle::pile;
}

StatusLine statusLine(const std::optional<QString> &busyText, int itemCount, bool advanced, bool moveMode)
{
    using Tone = StatusLine::Tone;
    // The order matters: a busy text wins even on an empty shelf, and the move mode counts only in
    // advanced mode.
    if (busyText)
        return {*busyText, Tone::accent, true};
    if (itemCount == 0)
        return {localized(QStringLiteral("Kệ trống")), Tone::secondary, false};
    if (advanced && moveMode)
        return {localized(QStringLiteral("Gạt phải: kéo file ra = DI CHUYỂN (file gốc chuyển đi)")), Tone::orange,
                false};
    if (advanced)
        return {localized(QStringLiteral("Gạt trái: kéo file ra = SAO CHÉP (file gốc giữ nguyên)")), Tone::secondary,
                false};
    return {
        localized(QStringLiteral("Cơ bản: kéo cả chồng ra = SAO CHÉP · bấm nút bên trái ghim để bật chế độ nâng cao")),
        Tone::secondary, false};
}

bool switchChoosesMove(double x, double width)
{
    // At width 60, a release at 30 means copy and one at 31 means move.
    return x > width / 2;
}

QString sizeLine(const ShelfItem &item)
{
    QString base;
    if (item.isDirectory)
        base = localized(QStringLiteral("Thư mục"));
    else if (item.size)
        base = byteCountText(*item.size);
    return item.isTemporary ? localizedFormat(QStringLiteral("%@ · tạm"), {base}) : base;
}

QString pileTitle(const QList<ShelfItem> &items)
{
    if (items.size() == 1)
        return QFileInfo(items.first().path()).fileName();
    // Also covers the empty list, for which first() would be invalid.
    return localizedCount(QStringLiteral("%@ mục"), items.size(), {countText(items.size())});
}

QList<ShelfItem> targets(const ShelfModel &model)
{
    return model.selected().isEmpty() ? model.items() : model.selectedItems();
}

QList<ShelfItem> rowDragItems(const ShelfModel &model, const ShelfItem &row)
{
    return model.selected().contains(row.id) ? model.selectedItems() : QList<ShelfItem>{row};
}

} // namespace qb::ShelfViewState
