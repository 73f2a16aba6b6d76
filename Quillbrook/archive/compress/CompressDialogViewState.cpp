/*
 * Turns the dialog model's choices and the detected tools into plain values the form can show, so
 * the rules for what is visible, enabled or explained stay apart from the widgets. Both public
 * functions read the model without changing it and keep nothing between calls. Whoever displays
 * the result must therefore ask again after a change in the model or the tools.
 */
#include "CompressDialogViewState.h"

#include "CompressDialogModel.h"
#include "Engines.h"
#include "Loc.h"

namespace qb {
namespace {

// A format without an install hint still gets the sentence, with nothing after the colon;
// compressDialogViewState checks for a hint first, formatCellState does not.
QString installText(ArchiveFormat format)
{
    return localizedFormat(QStringLiteral("Cần cài thêm công cụ: %@"), {installHint(format).value_or(QString())});
}

} // namespace

CompressDialogViewState compressDialogViewState(const CompressDialogModel &model)
{
    CompressDialogViewState view;
    const ArchiveFormat format = model.format();
    const bool dmg = format == ArchiveFormat::dmg;
    view.itemCount = localizedCount(QStringLiteral("%@ mục được chọn"), model.paths().size(), {countText(model.paths().size())});
    view.suffix = QLatin1Char('.') + rawValue(format);
    if (!model.isFormatAvailable(format) && installHint(format))
        view.installLine = installText(format);
    switch (model.method()) {
    case CompressMethod::store:
        view.methodCaption = localized(QStringLiteral("Chỉ gom file, không nén – nhanh nhất"));
        break;
    case CompressMethod::best: view.methodCaption = localized(QStringLiteral("Nhỏ nhất nhưng chậm nhất")); break;
    default: view.methodCaption = localized(QStringLiteral("Cân bằng giữa tốc độ và dung lượng")); break;
    }
    view.splitCheckEnabled = !dmg;
    // The model's own split choice is left alone, so going from ZIP to DMG and back brings the row
    // back enabled.
    view.splitRowEnabled = model.splitOn() && !dmg;
    view.showsDmgSplitNote = dmg;
    const bool takes = CompressDialogModel::takesPassword(format);
    view.passwordCheckEnabled = takes;
    view.showsPasswordFields = takes && model.passwordOn();
    view.showsEncryptNames = view.showsPasswordFields && format == ArchiveFormat::sevenZip;
    if (view.showsPasswordFields) {
        // ZIP gets AES-256 when a 7-Zip path is known and ZipCrypto otherwise. RAR and DMG also
        // take a password but keep the value none, so no strength line appears for them.
        if (format == ArchiveFormat::zip)
            view.strength = model.engines().snapshot().sevenZip.isEmpty() ? PasswordStrength::zipCrypto
                                                                          : PasswordStrength::aes256;
        else if (format == ArchiveFormat::sevenZip)
            view.strength = PasswordStrength::aes256;
    }
    if (!takes) {
        view.passwordUnsupported = localizedFormat(
            QStringLiteral("Định dạng %@ không hỗ trợ mật khẩu – hãy chọn ZIP, 7Z, RAR hoặc DMG"), {label(format)});
    }
    view.validation = model.validationMessage();
    view.compressEnabled = !view.validation;
    return view;
}

FormatCellState formatCellState(const CompressDialogModel &model, ArchiveFormat format)
{
    FormatCellState cell;
    cell.available = model.isFormatAvailable(format);
    cell.tooltip = cell.available ? label(format) : installText(format);
    return cell;
}

} // namespace qb
