#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/stat.h>
#include <utility>

// The folder work the tree walks share: by open folder and the bytes of names, no link followed.
namespace qb::ArchiveCompressor {

QByteArray joined(const QByteArray &folder, const QByteArray &name);
bool statAt(int dir, const QByteArray &name, struct stat &st);
// Opens a child folder, first giving it its owner's rwx when it lacks them.
UniqueFd openFolderAt(int dir, const QByteArray &name, const struct stat &st);
// The names in an open folder (without "." and ".."); false when it could not be read.
bool namesIn(int dir, QList<QByteArray> &names);
// Removes a file, link or whole tree below an open folder.
bool removeAt(int dir, const QByteArray &name);
// Splits a path into its parent and last name; the parent is "." for a bare name.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path);
UniqueFd openFolder(const QByteArray &path);
// The system's text for an errno.
QString systemText(int error);

} // namespace qb::ArchiveCompressor
