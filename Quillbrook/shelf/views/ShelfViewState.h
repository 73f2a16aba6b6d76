#pragma once

#include "ShelfItem.h"

#include <QList>
#include <QString>
#include <optional>

namespace qb {

class ShelfModel;

// The rules the shelf's views draw, without pixels.
namespace ShelfViewState {

// What the middle of the shelf shows.
enum class Middle { dropZone, pile, list };
Middle middle(int itemCount, bool advanced);

// The toolbar's status line: the first rule that applies.
struct StatusLine {
    enum class Tone { accent, secondary, orange };
    QString text;
    Tone tone = Tone::secondary;
    bool checkmark = false; // a busy or result text
    bool operator==(const StatusLine &) const = default;
};
StatusLine statusLine(const std::optional<QString> &busyText, int itemCount, bool advanced, bool moveMode);

// The copy/move switch chooses move for a release right of its middle; the middle is copy.
bool switchChoosesMove(double x, double width);

// "Thư mục", the size, or nothing; "… · tạm" for the shelf's own copies.
QString sizeLine(const ShelfItem &item);

// The pile's title: the one file's name, or "%@ mục".
QString pileTitle(const QList<ShelfItem> &items);

// What the bulk commands act on: the selection when there is one, else every entry.
QList<ShelfItem> targets(const ShelfModel &model);

// A row's drag: the whole selection when the row is in it, else the row alone.
QList<ShelfItem> rowDragItems(const ShelfModel &model, const ShelfItem &row);

} // namespace ShelfViewState
} // namespace qb
