#pragma once

#include <QString>
#include <QStringList>

namespace qb::soak {

// What the run is: which program, for how long, from which seed. The defaults are the short run
// of the test suite; the long runs under the sanitizers set them (see run-soak).
struct SoakPlan {
    QString program = QStringLiteral(QB_PROGRAM);
    int seconds = 180;
    quint32 seed = 20261217;
    // Only these actions, named as in the tally (QB_SOAK_ACTIONS, comma-separated, to look at a
    // few of them); all when empty.
    QStringList actions;

    static SoakPlan fromEnvironment();
};

} // namespace qb::soak
