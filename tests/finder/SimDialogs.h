#pragma once

#include "SimElement.h"

#include <QDir>

namespace qb::test {

// A GTK file chooser played on simulated elements, as its tree looks to the desktop layer: the
// chooser widget offers show-location, which brings a location field; the field takes a folder
// and, on activate, the path bar's pressed button names that folder.
struct SimGtkChooser {
    std::shared_ptr<SimElement> application = SimElement::make(QStringLiteral("application"), QStringLiteral("zenity"));
    std::shared_ptr<SimElement> window = SimElement::make(QStringLiteral("file chooser"), QStringLiteral("Chọn tệp"));
    std::shared_ptr<SimElement> chooser
        = SimElement::make(QStringLiteral("file chooser"), QStringLiteral("File Chooser Widget"));
    std::shared_ptr<SimElement> pathButton = SimElement::make(QStringLiteral("toggle button"), QStringLiteral("home"));
    std::shared_ptr<SimElement> field = SimElement::make(QStringLiteral("text"));
    QString typed; // the last text the field took

    explicit SimGtkChooser(qint64 pid = 500)
    {
        for (const auto &element : {application, window, chooser, pathButton, field})
            element->setProcessId(pid);
        window->setIdentity(int(pid));
        window->set(ax::position, QPointF(100, 200));
        window->set(ax::size, QSizeF(600, 400));
        application->addChild(window);
        application->set(ax::focusedWindow, AXElementRef(window));
        window->addChild(chooser);
        pathButton->set(ax::checked, true);
        chooser->addChild(pathButton);
        field->setEditable(true);
        field->set(ax::showing, true);
        field->onText([this](const QString &text) { typed = text; });
        chooser->onAction(AXAction::showLocation, [this] {
            chooser->addChild(field);
            return true;
        });
        field->onAction(AXAction::activate, [this] {
            QString folder = typed;
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            pathButton->set(ax::title, folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1));
            return true;
        });
    }
    QString shownFolderName() const { return axString(pathButton, ax::title).value_or(QString()); }
    // A message box of the same program in front of the dialog.
    void showMessageBox()
    {
        auto alert = SimElement::make(QStringLiteral("alert"), QStringLiteral("Lỗi"));
        alert->set(ax::showing, true);
        application->addChild(alert);
    }
};

} // namespace qb::test
