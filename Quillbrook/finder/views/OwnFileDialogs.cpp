/*
 * Looks through the program's top-level widgets and returns the first visible QFileDialog's frame
 * with a callable that moves it, or nothing.
 */
#include "OwnFileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace qb {

std::optional<OwnFileDialog> visibleOwnFileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // The callable may be run after the dialog is gone; the guarded pointer is then null and
        // the call does nothing.
        QPointer<QFileDialog> guarded(dialog);
        return OwnFileDialog{dialog->frameGeometry(), [guarded](const QString &folder) {
                                 if (!guarded)
                                     return;
                                 guarded->setDirectory(folder);
                                 guarded->raise();
                                 guarded->activateWindow();
                             }};
    }
    return std::nullopt;
}

} // namespace qb
