#include "Localized.h"

#include "CurrentLanguage.h"
#include "TranslationTable.h"

#include <QLocale>

namespace qb {

QString localized(const QString &vietnamese)
{
    if (currentLanguage() != AppLanguage::en)
        return vietnamese;
    const QHash<QString, QString> &table = englishTable();
    const auto it = table.constFind(vietnamese);
    return it == table.cend() ? vietnamese : it.value();
}

QString localizedFormat(const QString &vietnamese, const QStringList &arguments)
{
    const QString format = localized(vietnamese);
    const QLatin1String placeholder("%@");
    QString result;
    result.reserve(format.size());
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += QStringView(format).mid(from, at - from);
        result += argument;
        from = at + placeholder.size();
    }
    result += QStringView(format).mid(from);
    return result;
}

QString formatDate(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    if (currentLanguage() == AppLanguage::en)
        return QLocale(QStringLiteral("en_US")).toString(local, QStringLiteral("MM/dd/yyyy h:mm AP"));
    return QLocale(QStringLiteral("vi_VN")).toString(local, QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace qb
