#pragma once

#include "ConvertError.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

// One result of a route: the item it wrote inside the job folder and the name it is to take
// beside its source.
struct Produced {
    Produced() = default;
    Produced(QString temp, QString name, QList<LiveText> notes = {})
        : temp(std::move(temp))
        , name(std::move(name))
        , notes(std::move(notes))
    { }

    QString temp;
    QString name;
    QList<LiveText> notes; // what the route left out or changed on the way
};

// What a conversion run did, for the result panel.
struct ConvertOutcome {
    QStringList outputs; // placed files and folders, in placement order
    QList<ConvertFailure> failures; // one per failed file, in drop order
    int trashed = 0; // originals moved to the Trash
    int okCount = 0; // files converted
    QList<LiveText> notes; // the routes' notes, in drop order
};

} // namespace qb
