/*
 * Replaces the plan's defaults with what the environment sets; a number that cannot be parsed
 * becomes 0, not the default.
 */
#include "SoakPlan.h"

namespace qb::soak {

SoakPlan SoakPlan::fromEnvironment()
{
    SoakPlan plan;
    if (qEnvironmentVariableIsSet("QB_SOAK_PROGRAM"))
        plan.program = qEnvironmentVariable("QB_SOAK_PROGRAM");
    if (qEnvironmentVariableIsSet("QB_SOAK_SECONDS"))
        plan.seconds = qEnvironmentVariableIntValue("QB_SOAK_SECONDS");
    if (qEnvironmentVariableIsSet("QB_SOAK_SEED"))
        plan.seed = quint32(qEnvironmentVariable("QB_SOAK_SEED").toULongLong());
    // Unset gives an empty list, and "a,,b" gives two names.
    plan.actions = qEnvironmentVariable("QB_SOAK_ACTIONS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return plan;
}

} // namespace qb::soak
