/*
 * Keeps one folder per process in a function's static variable, which remember() writes and
 * start() reads; attach() ties both to a dialog.
 */
#include "FileDialogFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qb {

namespace {

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString FileDialogFolder::start()
{
    const QString &last = lastFolder();
    // Tested at every call, since the folder may have been deleted since it was remembered.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

void FileDialogFolder::remember(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return;
    // For /a/b.txt this keeps /a, for the folder /a/b it keeps /a/b. An empty or vanished path
    // leaves the earlier folder in place.
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void FileDialogFolder::attach(QFileDialog *dialog, const QString &preferred)
{
    dialog->setDirectory(!preferred.isEmpty() && QFileInfo(preferred).isDir() ? preferred : start());
    // What was chosen tells the folder: a file's own folder, or the chosen folder itself.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] {
        const QStringList chosen = dialog->selectedFiles();
        remember(chosen.isEmpty() ? dialog->directory().absolutePath() : chosen.first());
    });
}

} // namespace qb
