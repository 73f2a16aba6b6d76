#pragma once

#include <QObject>
#include <QStringList>

namespace qb {

enum class AppLanguage { vi, en };

// The translation of a Vietnamese text into the interface language (itself in Vietnamese).
QString localized(const QString &vietnamese);
// The translated format with each "%@" replaced in turn by the next argument.
QString localizedFormat(const QString &vietnamese, const QStringList &arguments);

// The interface language of this program.
class Loc final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qb::AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    static Loc &shared();
    AppLanguage language() const { return m_language; }
    void setLanguage(AppLanguage language);

signals:
    void languageChanged(qb::AppLanguage language);

private:
    Loc() = default;
    AppLanguage m_language = AppLanguage::vi;
};

} // namespace qb
