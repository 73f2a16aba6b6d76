#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace qb {

// Qt's own file dialog in the interface language beyond its words, which Qt's catalogues give:
// sizes and dates written the interface language's way and file types described in it (Qt's
// file model writes them the system's way), column headers wide enough for their titles (Qt's default widths cut the
// longer Vietnamese ones), and side-bar places named again when the language changes while the
// dialog is open. Sits between the dialog's file model and its views.
class FileDialogLanguage final : public QIdentityProxyModel
{
    Q_OBJECT
public:
    // Does nothing to a dialog the desktop shows natively: that one follows the desktop.
    static void attach(QFileDialog *dialog);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    explicit FileDialogLanguage(QFileDialog *dialog);
    void apply();
    void widenColumns();

    QFileDialog *m_dialog;
};

} // namespace qb
