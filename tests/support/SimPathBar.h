#pragma once

#include "SimElement.h"

#include <QDir>
#include <algorithm>

namespace qb::test {

// Fills a simulated GTK path bar for `folder`: a toggle button per folder of its path, the shown
// one first and the root last, named `rootName` as in the user's language. The shown folder's
// button is pressed unless `pressed` is false, as while the chooser changes folders.
inline void showInPathBar(SimElement &pathBar, const QString &folder, const QString &rootName, qint64 pid = -1,
                          bool pressed = true)
{
    QStringList names = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::reverse(names.begin(), names.end());
    names << rootName;
    pathBar.set(ax::children, QList<AXElementRef>{});
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::shared_ptr<SimElement> button = SimElement::make(QStringLiteral("toggle button"), names.at(i));
        button->setProcessId(pid);
        button->set(ax::checked, pressed && i == 0);
        button->set(ax::showing, true);
        pathBar.addChild(button);
    }
}

} // namespace qb::test
