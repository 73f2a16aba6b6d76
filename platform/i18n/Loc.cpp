#include "Loc.h"

namespace qb {

QString localized(const QString &vietnamese)
{
    return vietnamese;
}

QString localizedFormat(const QString &vietnamese, const QStringList &arguments)
{
    QString out;
    const QString format = localized(vietnamese);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() && format[i + 1] == QLatin1Char('@')
            && next < arguments.size()) {
            out += arguments[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

Loc &Loc::shared()
{
    static Loc *instance = new Loc;
    return *instance;
}

void Loc::setLanguage(AppLanguage language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit languageChanged(language);
}

} // namespace qb
