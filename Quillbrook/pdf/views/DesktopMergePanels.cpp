/*
 * Opens Qt file dialogs without blocking and hands the answer to a callback when the dialog
 * finishes. Each dialog is made on the heap, parented to the window and deletes itself on close,
 * so no pointer to it is kept. A cancelled dialog answers too, with an empty list or no value.
 */
#include "DesktopMergePanels.h"

#include "FileDialogSetup.h"
#include "FileReveal.h"
#include "Loc.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace qb {

DesktopMergePanels::DesktopMergePanels(QWidget *window)
    : m_window(window)
{ }

void DesktopMergePanels::chooseFilesToAdd(const LiveText &message, const LiveText &buttonTitle,
                                          std::function<void(const QStringList &)> done)
{
    // Qt's own dialog: it lets files and folders be chosen together.
    auto *dialog = new QFileDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf *.PDF)"));
    // Window-modal: the settings window stays usable, and its language with it. Qt puts its own
    // words back on the buttons when the language changes; ours follow once it has.
    const auto tell = [dialog, message, buttonTitle] {
        dialog->setWindowTitle(message.text());
        dialog->setLabelText(QFileDialog::Accept, buttonTitle.text());
    };
    tell();
    // With the dialog as context the connection ends when it is deleted, so tell does not run on a
    // dead dialog.
    QObject::connect(&Loc::shared(), &Loc::languageChanged, dialog, tell, Qt::QueuedConnection);
    dialog->setWindowModality(Qt::WindowModal);
    setUpFileDialog(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

void DesktopMergePanels::chooseSaveDestination(const QString &proposedName, const QString &startFolder,
                                               std::function<void(const std::optional<QString> &)> done)
{
    auto *dialog = new QFileDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    setUpFileDialog(dialog, startFolder);
    dialog->selectFile(proposedName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    // A name typed without an extension gets this one: "report" comes back as "report.pdf".
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setWindowModality(Qt::WindowModal);
    // selectedFiles() can name a file even after a cancel, so the result code is checked as well
    // as the list.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first()) : std::nullopt);
    });
    dialog->open();
}

void DesktopMergePanels::reveal(const QString &path)
{
    revealFiles({QUrl::fromLocalFile(path)});
}

} // namespace qb
