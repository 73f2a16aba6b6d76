#pragma once

#include "PDFMergePanels.h"

#include <QPointer>
#include <QWidget>

namespace qb {

// The merge window's open and save panels (Qt file dialogs, window-modal, answering later) and
// the file manager reveal.
class DesktopMergePanels final : public PDFMergePanels
{
public:
    explicit DesktopMergePanels(QWidget *window);
    void chooseFilesToAdd(const LiveText &message, const LiveText &buttonTitle,
                          std::function<void(const QStringList &)> done) override;
    void chooseSaveDestination(const QString &proposedName, const QString &startFolder,
                               std::function<void(const std::optional<QString> &)> done) override;
    void reveal(const QString &path) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace qb
