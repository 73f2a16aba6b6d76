/*
 * Hands a new switch to the base row as its trailing control and forwards its clicks as toggled.
 */
#include "ToggleRow.h"

#include "Controls.h"

#include <QGraphicsOpacityEffect>

namespace qb {

// The base row is built first and owns the switch, so trailing() already returns it when m_switch
// is set. The disabled state is fixed here.
ToggleRow::ToggleRow(const QString &title, const std::optional<QString> &subtitle, const std::optional<QString> &symbol,
                     bool isOn, bool disabled, QWidget *parent)
    : SettingsRow(title, subtitle, symbol, new Switch, parent)
    , m_switch(static_cast<Switch *>(trailing()))
    , m_disabled(disabled)
{
    m_switch->setChecked(isOn);
    m_switch->setEnabled(!disabled);
    if (disabled) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.5);
        setGraphicsEffect(effect);
    }
    connect(m_switch, &Switch::clicked, this, &ToggleRow::toggled);
}

bool ToggleRow::isOn() const
{
    return m_switch->isChecked();
}

void ToggleRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

} // namespace qb

#include "moc_ToggleRow.cpp"
