#pragma once

#include <QString>

namespace qb {

// Where a conversion run reports how far it got; the result panel implements it. Called on the
// GUI thread only. An empty detail keeps the previous detail line.
class ConvertProgress
{
public:
    virtual ~ConvertProgress() = default;
    virtual void update(int done, int total, const QString &detail) = 0;
};

} // namespace qb
