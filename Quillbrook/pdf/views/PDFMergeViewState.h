#pragma once

#include "MergeSource.h"

#include <QColor>
#include <QString>
#include <optional>

namespace qb {

class PDFMergeModel;

// What the merge window's views show, worked out from the model alone, so the rules can be
// tested without pixels. Every text goes through the translation lookup.
namespace MergeViewState {

// The page toolbar's buttons, left to right.
enum class PageTool {
    rotateLeft,
    rotateRight,
    duplicate,
    remove,
    insertBlank,
    reverse,
    moveToStart,
    moveToEnd,
    selectMenu,
    undo,
    redo
};
bool isEnabled(const PDFMergeModel &model, PageTool tool);

// Source list: "n file · m trang", "Tổng dung lượng gốc: …".
QString sourceCountLine(const PDFMergeModel &model);
QString totalSizeLine(const PDFMergeModel &model);

// A source row's detail line: "n trang · size" while the merge holds each of the file's pages
// exactly once, otherwise "Dùng used/total trang" drawn in orange (`partial`).
struct SourceDetail {
    QString text;
    bool partial = false;
};
SourceDetail sourceDetail(const PDFMergeModel &model, const MergeSource &source);

// Page grid: the status bar's texts and a cell's label.
QString pageCountText(qsizetype count); // "n trang"
std::optional<QString> selectionCountText(const PDFMergeModel &model); // "· đã chọn n", nothing when none
QString pageLabel(const PDFMergeModel &model, const MergePage &page); // "name · tr. n" or "Trang trắng"
QString gridHint();

// The page grid's adaptive columns for a width (padding already taken off): how many, and
// how wide each is.
struct GridColumns {
    int count = 1;
    qreal width = 0;
};
GridColumns gridColumns(qreal width, qreal thumbSize);
constexpr qreal gridColumnSpacing = 16;
constexpr qreal gridRowSpacing = 18;
constexpr qreal gridPadding = 18;

// Preview: "87%" for a scale of 0.8701; the fit button's title.
QString scaleText(double scale);
QString fitButtonTitle(const PDFMergeModel &model);
// The preview view reports the scale it shows; a zoom made in the view itself becomes the
// requested zoom, while fitting by itself leaves the request alone.
void previewScaleChanged(PDFMergeModel &model, double scale, bool automatic);

// Output panel.
bool canSave(const PDFMergeModel &model);
bool canExtract(const PDFMergeModel &model);
QString savingText(int saving); // "−42%"
QString ghostscriptNote(bool found);
QColor messageColor(const PDFMergeModel &model);
QString messageSymbol(const PDFMergeModel &model);

} // namespace MergeViewState

} // namespace qb
