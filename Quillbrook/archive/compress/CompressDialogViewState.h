#pragma once

#include "ArchiveFormat.h"

#include <QString>
#include <optional>

namespace qb {

class CompressDialogModel;

// The encryption line under the password fields.
enum class PasswordStrength { none, zipCrypto, aes256 };

// What the compression dialog shows for its model and the tools found now, without pixels.
struct CompressDialogViewState {
    QString itemCount; // "%@ mục được chọn"
    QString suffix; // ".zip", ".tar.gz", …
    std::optional<QString> installLine; // under the format grid
    QString methodCaption;
    bool splitCheckEnabled = true;
    bool splitRowEnabled = false;
    bool showsDmgSplitNote = false;
    bool passwordCheckEnabled = true;
    bool showsPasswordFields = false;
    bool showsEncryptNames = false;
    PasswordStrength strength = PasswordStrength::none;
    std::optional<QString> passwordUnsupported;
    std::optional<QString> validation;
    bool compressEnabled = true;
};
CompressDialogViewState compressDialogViewState(const CompressDialogModel &model);

// A format cell: whether its tool is there and its tooltip.
struct FormatCellState {
    bool available = true;
    QString tooltip;
};
FormatCellState formatCellState(const CompressDialogModel &model, ArchiveFormat format);

} // namespace qb
