#pragma once

#include <QList>
#include <QUrl>

namespace qb {

// Shows the files selected in the desktop's file manager (org.freedesktop.FileManager1
// ShowItems); without one, opens the folder of the first file.
void revealFiles(const QList<QUrl> &files);

} // namespace qb
