#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qb {

// The six compression strengths; the raw value is what the settings keep.
enum class CompressMethod { store = 0, fastest = 1, fast = 2, normal = 3, good = 4, best = 5 };

const QList<CompressMethod> &allCompressMethods();
int rawValue(CompressMethod method);
std::optional<CompressMethod> compressMethodFromRaw(qint64 raw);
// The translated label, read anew each time.
QString label(CompressMethod method);

} // namespace qb
