/*
 * Maps the interface language to its stored code and picker name, and back from the code; the two
 * outward mappings give the Vietnamese text for anything but en.
 */
#include "AppLanguage.h"

namespace qb {

QString rawValue(AppLanguage language)
{
    return language == AppLanguage::en ? QStringLiteral("en") : QStringLiteral("vi");
}

std::optional<AppLanguage> appLanguageFromRaw(const QString &raw)
{
    if (raw == QLatin1String("vi"))
        return AppLanguage::vi;
    if (raw == QLatin1String("en"))
        return AppLanguage::en;
    return std::nullopt;
}

QString displayName(AppLanguage language)
{
    return language == AppLanguage::en ? QStringLiteral("English (US)") : QStringLiteral("Tiếng Việt");
}

} // namespace qb
