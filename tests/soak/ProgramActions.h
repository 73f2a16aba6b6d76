#pragma once

#include "SoakUser.h"
#include "ThunarActions.h"

namespace qb::soak {

// What a user does with the program's own features: the search panel (typed over Thunar or
// opened from the tray), the window switcher, taskbar previews, the Donut on a Shift-drag, a
// shelf from a shaken drag, Open and Save dialogs, the merge window and the settings. Each
// action tells whether it took effect (a window showed, a file was written).
class ProgramActions
{
public:
    ProgramActions(SoakUser &user, ThunarActions &thunar);

    bool typeInThunar();
    bool panelFromTray();
    bool altTab();
    bool taskbarHover();
    bool shiftDrag();
    bool shake();
    bool fileDialog();
    bool mergeWindow();
    bool settings();

private:
    void panelKeys(const std::optional<QRect> &panel);
    std::optional<QRect> taskbarButton(const QString &window) const;
    void closeShelves();

    SoakUser &m_user;
    ThunarActions &m_thunar;
    int m_merges = 0; // merged files saved so far, each under a name of its own
};

} // namespace qb::soak
