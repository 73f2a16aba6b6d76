#pragma once

#include "FileDialogFolder.h"
#include "FileDialogLanguage.h"

namespace qb {

// What every file dialog the program opens gets: its start folder (`preferred` when that
// exists, see FileDialogFolder) and the interface language (see FileDialogLanguage).
inline void setUpFileDialog(QFileDialog *dialog, const QString &preferred = {})
{
    FileDialogFolder::attach(dialog, preferred);
    FileDialogLanguage::attach(dialog);
}

} // namespace qb
