#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

namespace qb {

// The interface language; the raw values "vi" and "en" are what the settings store holds.
enum class AppLanguage : quint8 { vi, en };

inline constexpr std::array<AppLanguage, 2> allAppLanguages{AppLanguage::vi, AppLanguage::en};

QString rawValue(AppLanguage language);
// Exactly "vi" or "en" (case-sensitive); anything else has no language.
std::optional<AppLanguage> appLanguageFromRaw(const QString &raw);
// The name shown in the language picker, never translated.
QString displayName(AppLanguage language);

} // namespace qb

Q_DECLARE_METATYPE(qb::AppLanguage)
