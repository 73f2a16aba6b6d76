#pragma once

#include "SimElement.h"
#include "SimPathBar.h"

#include <QDir>

namespace qb::test {

// A GTK file chooser played on simulated elements, as its tree looks to the desktop layer: the
// chooser widget offers show-location, which brings a location field; the field takes a folder
// and, on activate, the path bar shows that folder: a toggle button per folder of its path, the
// root last, the shown folder's pressed.
struct SimGtkChooser {
    std::shared_ptr<SimElement> application = SimElement::make(QStringLiteral("application"), QStringLiteral("zenity"));
    std::shared_ptr<SimElement> window = SimElement::make(QStringLiteral("file chooser"), QStringLiteral("Chọn tệp"));
    std::shared_ptr<SimElement> chooser
        = SimElement::make(QStringLiteral("file chooser"), QStringLiteral("File Chooser Widget"));
    std::shared_ptr<SimElement> pathBar = SimElement::make(QStringLiteral("panel"));
    std::shared_ptr<SimElement> field = SimElement::make(QStringLiteral("text"));
    QString typed; // the last text the field took
    QString shown; // the folder the path bar shows
    qint64 pid;

    explicit SimGtkChooser(qint64 pid = 500)
        : pid(pid)
    {
        for (const auto &element : {application, window, chooser, pathBar, field})
            element->setProcessId(pid);
        window->setIdentity(int(pid));
        window->set(ax::position, QPointF(100, 200));
        window->set(ax::size, QSizeF(600, 400));
        window->set(ax::showing, true);
        application->addChild(window);
        application->set(ax::focusedWindow, AXElementRef(window));
        window->addChild(chooser);
        show(QStringLiteral("/home"));
        chooser->addChild(pathBar);
        field->setEditable(true);
        field->set(ax::showing, true);
        field->onText([this](const QString &text) { typed = text; });
        chooser->onAction(AXAction::showLocation, [this] {
            chooser->addChild(field);
            return true;
        });
        field->onAction(AXAction::activate, [this] {
            show(typed);
            return true;
        });
    }
    void show(const QString &folder)
    {
        shown = QDir::cleanPath(folder);
        showInPathBar(*pathBar, shown, QStringLiteral("File System Root"), pid);
    }
    QString shownFolderName() const { return shown.section(QLatin1Char('/'), -1); }
    // A message box of the same program in front of the dialog.
    void showMessageBox()
    {
        auto alert = SimElement::make(QStringLiteral("alert"), QStringLiteral("Lỗi"));
        alert->set(ax::showing, true);
        application->addChild(alert);
    }
};

} // namespace qb::test
