#pragma once

#include "SettingsRow.h"

namespace qb {

class Switch;

// A row whose control is a switch. The caller binds it: `setOn` shows the value, `toggled`
// reports the user's change. A disabled row ignores clicks and is drawn at half opacity.
class ToggleRow final : public SettingsRow
{
    Q_OBJECT
public:
    ToggleRow(const QString &title, const std::optional<QString> &subtitle, const std::optional<QString> &symbol,
              bool isOn, bool disabled = false, QWidget *parent = nullptr);
    bool isOn() const;
    void setOn(bool on);
    bool isDisabled() const { return m_disabled; }
    Switch *toggle() const { return m_switch; }

signals:
    void toggled(bool on);

private:
    Switch *m_switch;
    bool m_disabled;
};

} // namespace qb
