#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

namespace qb {

// The index's own folder, "Velloran" in the user's data folder ($XDG_DATA_HOME), read afresh on
// every call. It is never indexed and changes inside it are never reported.
QString indexDataFolder();

// Lexical standardising of a folder path: a leading "~" becomes the home folder, repeated
// separators and "." go, ".." of an absolute path is resolved, a trailing "/" is dropped.
QString standardizedPath(const QString &path);

// The local paths of file URLs, and paths each lexically standardised.
QStringList localPaths(const QList<QUrl> &urls);
QStringList standardizedPaths(const QStringList &paths);

// True when `path` is `folder` or lies below it ("/" holds every absolute path).
bool isBelowOrSame(const QString &path, const QString &folder);

// `name` inside `folder`, with one separator also when the folder is "/".
QString childPath(const QString &folder, const QString &name);

// File names are bytes. A path or name read from the disk becomes text that keeps every byte:
// valid UTF-8 decodes as usual and every other byte b becomes the lone surrogate U+DC00 + b, which
// valid UTF-8 never yields; pathToBytes gives the exact bytes back. So two names that differ only
// in bytes that are not UTF-8 stay two names, and a stored path always opens its file.
QString pathFromBytes(QByteArrayView bytes);
QByteArray pathToBytes(QStringView path);
// A file URL of a path in that form that keeps every byte: bytes that are not UTF-8 stay
// percent-encoded, where QUrl::fromLocalFile would replace them. pathFromUrl gives the path back;
// QUrl::toLocalFile is exact only for UTF-8 paths.
QUrl fileUrl(const QString &path);
QString pathFromUrl(const QUrl &url);
// The text to show or fold: every kept non-UTF-8 byte becomes U+FFFD.
QString readableName(const QString &name);
// The text to show on one line: readableName with every control character (a line feed, a tab)
// and every line or paragraph separator drawn as its visible symbol ("␊", "␉"), as file
// managers show such names, so a name never breaks its row.
QString shownName(const QString &name);

// A file descriptor of the folder at `path` (O_DIRECTORY, read only), also for paths longer than
// the kernel takes in one call: those are opened one piece at a time with openat. -1 on failure
// (errno set).
int openFolder(const QByteArray &path);
// The descriptor of the folder holding `path` and the last component's name, for *at calls on
// paths of any length; the descriptor is -1 (errno set) when the folder cannot be opened. The
// caller closes it.
std::pair<int, QByteArray> openParent(const QByteArray &path);

} // namespace qb
