#pragma once

#include <QList>
#include <QUrl>

namespace qb {

// Shows the files selected in the desktop's file manager (org.freedesktop.FileManager1
// ShowItems), each folder once: with Thunar, which opens a window for every item it is given,
// the folder with its first item selected. Without a file manager, opens the folder of the
// first file.
void revealFiles(const QList<QUrl> &files);

// The files grouped by the folder holding them, folders in the order their first file came.
QList<QList<QUrl>> filesByFolder(const QList<QUrl> &files);

} // namespace qb
