/*
 * Derives what the merge window shows from the model: enabled states, label texts, grid geometry,
 * colours and symbols. The functions keep no state and work out their answer at each call, so a
 * view must ask again after a change. previewScaleChanged() is the one that writes to the model.
 */
#include "PDFMergeViewState.h"

#include "ByteCountText.h"
#include "Colors.h"
#include "Localized.h"
#include "PDFMergeModel.h"

#include <QFileInfo>
#include <cmath>

namespace qb::MergeViewState {

bool isEnabled(const PDFMergeModel &model, PageTool tool)
{
    const bool hasPages = !model.document().pages().isEmpty();
    // A selection counts only while there are pages, so ids left over in an empty document enable
    // nothing.
    const bool hasSelection = hasPages && !model.selection().isEmpty();
    switch (tool) {
    case PageTool::duplicate:
    case PageTool::remove:
    case PageTool::moveToStart:
    case PageTool::moveToEnd: return hasSelection;
    // The history alone decides: after "Xoá tất cả" there are no pages, yet undo brings them back.
    case PageTool::undo: return model.document().canUndo();
    case PageTool::redo: return model.document().canRedo();
    // The remaining tools need pages but no selection.
    default: return hasPages;
    }
}

QString sourceCountLine(const PDFMergeModel &model)
{
    return localizedFormat(
        QStringLiteral("%@ file · %@ trang"),
        {countText(model.document().sources().size()), countText(model.document().pages().size())});
}

QString totalSizeLine(const PDFMergeModel &model)
{
    return localizedFormat(QStringLiteral("Tổng dung lượng gốc: %@"),
                           {byteCountText(model.document().totalInputBytes())});
}

SourceDetail sourceDetail(const PDFMergeModel &model, const MergeSource &source)
{
    // The flag at the end is true when the source is not used exactly once per page, and only then
    // does the text give used against total: 7 of 10 pages reads "Dùng 7/10 trang". Both texts
    // pass the source's total as the count to localizedCount.
    const int total = source.document.pageCount();
    if (model.document().usesEachPageOnce(source.id))
        return {localizedCount(QStringLiteral("%@ trang · %@"), total,
                                {countText(total), byteCountText(source.fileSize)}),
                false};
    return {localizedCount(QStringLiteral("Dùng %@/%@ trang"), total,
                            {countText(model.document().pageCount(source.id)), countText(total)}),
            true};
}

QString pageCountText(qsizetype count)
{
    return localizedCount(QStringLiteral("%@ trang"), count, {countText(count)});
}

std::optional<QString> selectionCountText(const PDFMergeModel &model)
{
    if (model.selection().isEmpty())
        return std::nullopt;
    return localizedFormat(QStringLiteral("· đã chọn %@"), {countText(model.selection().ids().size())});
}

QString pageLabel(const PDFMergeModel &model, const MergePage &page)
{
    const MergeSource *source = model.document().source(page.sourceID);
    // A page whose sourceID matches no source is labelled as a blank page.
    if (!source)
        return localized(QStringLiteral("Trang trắng"));
    // Page indexes start at zero, so index 0 of "a.b.pdf" reads "a.b · tr. 1"; only the last
    // suffix is removed.
    return localizedFormat(QStringLiteral("%@ · tr. %@"),
                           {QFileInfo(source->url).completeBaseName(), countText(page.pageIndex + 1)});
}

QString gridHint()
{
    return localized(QStringLiteral("Kéo trang để sắp xếp · Ctrl click chọn thêm · Shift click chọn dải"));
}

GridColumns gridColumns(qreal width, qreal thumbSize)
{
    // n columns have n - 1 gaps, so one gap is added to the width before dividing. With a spacing
    // of 10 and thumbSize 100, a width of 560 gives 570 / 110, so 5 columns sharing (560 - 40) / 5
    // = 104 each.
    const int count = std::max(1, int(std::floor((width + gridColumnSpacing) / (thumbSize + gridColumnSpacing))));
    const qreal shared = (width - gridColumnSpacing * (count - 1)) / count;
    // The cap stops few columns from growing too wide: with the same figures a width of 200 fits
    // one column, cut from 200 to 130. A width of 80 still gets one column of 100, wider than the
    // space.
    return {count, std::clamp(shared, thumbSize, thumbSize + 30)};
}

QString scaleText(double scale)
{
    return QString::number(std::lround(scale * 100.0)) + QLatin1Char('%');
}

QString fitButtonTitle(const PDFMergeModel &model)
{
    return localized(model.previewZoom() ? QStringLiteral("Vừa khung") : QStringLiteral("Đang vừa khung"));
}

// Takes a scale reported by the preview. An automatic change updates only the scale and leaves the
// zoom as it was, so an unset zoom goes on meaning fit to frame; any other change also becomes the
// chosen zoom. Differences up to 0.001 are ignored, which keeps rounding from setting off further
// updates.
void previewScaleChanged(PDFMergeModel &model, double scale, bool automatic)
{
    if (std::abs(model.previewScale() - scale) > 0.001)
        model.setPreviewScale(scale);
    if (automatic)
        return;
    if (!model.previewZoom() || std::abs(*model.previewZoom() - scale) > 0.001)
        model.setPreviewZoom(scale);
}

bool canSave(const PDFMergeModel &model)
{
    return !model.document().pages().isEmpty() && !model.saver().busyText();
}

bool canExtract(const PDFMergeModel &model)
{
    return !model.selection().isEmpty() && !model.saver().busyText();
}

QString savingText(int saving)
{
    // Expects the saving as a positive number and puts a true minus sign before it: 35 gives
    // "−35%".
    return QStringLiteral("−") + QString::number(saving) + QLatin1Char('%');
}

QString ghostscriptNote(bool found)
{
    return found
        ? localized(QStringLiteral("Dùng Ghostscript: chữ vẫn chọn/tìm kiếm được."))
        : localized(QStringLiteral(
            "Chưa cài Ghostscript: trang được nén thành ảnh (chữ không chọn được). Cài “sudo apt install ghostscript” để giữ chữ."));
}

QColor messageColor(const PDFMergeModel &model)
{
    switch (model.messageKind()) {
    case MergeMessageKind::success: return Colors::system(SystemColor::green);
    case MergeMessageKind::failure: return Colors::system(SystemColor::red);
    // Leaving the switch here lets the last return serve notices and any value outside the enum,
    // while the lack of a default lets the compiler warn about a kind with no case.
    case MergeMessageKind::notice: break;
    }
    return Colors::system(SystemColor::orange);
}

QString messageSymbol(const PDFMergeModel &model)
{
    // The kinds are split as in messageColor(); a new kind needs a case in both.
    switch (model.messageKind()) {
    case MergeMessageKind::success: return QStringLiteral("checkmark.circle.fill");
    case MergeMessageKind::failure: return QStringLiteral("xmark.circle.fill");
    case MergeMessageKind::notice: break;
    }
    return QStringLiteral("exclamationmark.triangle.fill");
}

} // namespace qb::MergeViewState
