#pragma once

#include "SettingsPane.h"

#include <QWidget>

namespace qb {

// The coloured header of a settings pane: its tile, title and subtitle on a tinted card.
class PaneHeader final : public QWidget
{
    Q_OBJECT
public:
    explicit PaneHeader(SettingsPane pane, QWidget *parent = nullptr);
    SettingsPane pane() const { return m_pane; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsPane m_pane;
};

} // namespace qb
