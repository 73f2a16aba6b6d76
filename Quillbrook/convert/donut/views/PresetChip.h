#pragma once

#include "DonutPaneState.h"

#include <QAbstractButton>

namespace qb {

// One preset in the Donut pane: its state symbol and text in a capsule; a click switches the
// preset on or off for the ring.
class PresetChip final : public QAbstractButton
{
    Q_OBJECT
public:
    PresetChip(const ConvertPreset &preset, QWidget *parent = nullptr);
    QString presetId() const { return m_id; }
    const DonutChipState &state() const { return m_state; }
    void setState(const DonutChipState &state);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_id;
    DonutChipState m_state;
};

} // namespace qb
