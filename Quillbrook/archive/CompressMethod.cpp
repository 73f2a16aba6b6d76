/*
 * Converts between compression methods, their stored numbers and their translated labels, with
 * every function working on the value passed in and keeping no changing state.
 */
#include "CompressMethod.h"

#include "Loc.h"

namespace qb {

const QList<CompressMethod> &allCompressMethods()
{
    // Listed in rising raw value, 0 to 5.
    static const QList<CompressMethod> all{CompressMethod::store,  CompressMethod::fastest, CompressMethod::fast,
                                           CompressMethod::normal, CompressMethod::good,    CompressMethod::best};
    return all;
}

int rawValue(CompressMethod method)
{
    return int(method);
}

std::optional<CompressMethod> compressMethodFromRaw(qint64 raw)
{
    // Checked before the cast, while the value is still 64-bit: narrowing 4294967297 to int first
    // could turn it into 1.
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return CompressMethod(int(raw));
}

QString label(CompressMethod method)
{
    switch (method) {
    case CompressMethod::store: return localized(QStringLiteral("Lưu trữ (không nén)"));
    case CompressMethod::fastest: return localized(QStringLiteral("Nhanh nhất"));
    case CompressMethod::fast: return localized(QStringLiteral("Nhanh"));
    case CompressMethod::normal: return localized(QStringLiteral("Bình thường"));
    case CompressMethod::good: return localized(QStringLiteral("Tốt"));
    case CompressMethod::best: return localized(QStringLiteral("Tốt nhất"));
    }
    // Reached just for a value cast from outside the six enumerators.
    return {};
}

} // namespace qb
