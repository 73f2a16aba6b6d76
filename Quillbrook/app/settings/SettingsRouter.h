#pragma once

#include "SettingsPane.h"

#include <QObject>

namespace qb {

// Which pane the settings window shows. Kept for the whole run, never saved: every launch
// starts on General, and the last pane survives closing the window.
class SettingsRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRouter)
    Q_PROPERTY(qb::SettingsPane pane READ pane WRITE setPane NOTIFY paneChanged)
public:
    static SettingsRouter &shared();
    explicit SettingsRouter(QObject *parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    void setPane(SettingsPane pane);

signals:
    void paneChanged(qb::SettingsPane pane);

private:
    SettingsPane m_pane = SettingsPane::general;
};

} // namespace qb
