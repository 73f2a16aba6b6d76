#pragma once

#include "ConvertPreset.h"
#include "EngineSet.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

// One outside tool as the Donut pane lists it.
struct DonutToolRow {
    QString title;
    QString symbol;
    bool found = false;
    QString subtitle; // the tool's path when found, else what it adds and how to install it
};
QList<DonutToolRow> donutToolRows(const EngineSet &engines);

// A preset chip: hidden from the ring by the user, and locked while its tool is missing.
struct DonutChipState {
    bool hidden = false;
    bool locked = false;
    QString symbol;
    QString tooltip;
    qreal opacity = 1.0;
};
DonutChipState donutChipState(const ConvertPreset &preset, const QStringList &disabled, const EngineSet &engines);
// The chip's text: the label, with " · " and the detail when there is one.
QString donutChipText(const ConvertPreset &preset);
// A click on a chip: the first occurrence of the id goes, or the id is added at the end.
QStringList toggledPresets(QStringList disabled, const QString &id);
// "85%" for 0.85 (halves away from zero).
QString qualityPercentText(double quality);
// A category's example line in the pane ("" for most).
QString categoryExample(FileCategory category);

} // namespace qb
