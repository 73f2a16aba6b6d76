/*
 * Looks texts up by their Vietnamese wording, fills in arguments and formats numbers and dates,
 * all according to the current language. Vietnamese needs no table because the key is itself the
 * text.
 */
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

namespace {

QString filled(const QString &format, const QStringList &arguments)
{
    const QLatin1String placeholder("%@");
    QString result;
    result.reserve(format.size());
    qsizetype from = 0;
    // With the format "%@ - %@" and the single argument "a", the loop writes "a" and moves past
    // the first placeholder; the tail " - %@" is then copied unchanged.
    for (const QString &argument : arguments) {
        const qsizetype at = format.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += QStringView(format).mid(from, at - from);
        result += argument;
        // Searching resumes in the format, not in the result, which keeps inserted arguments out
        // of the search.
        from = at + placeholder.size();
    }
    result += QStringView(format).mid(from);
    return result;
}

} // namespace

QString localizedFormat(const QString &vietnamese, const QStringList &arguments)
{
    return filled(localized(vietnamese), arguments);
}

QString localizedCount(const QString &vietnamese, qint64 count, const QStringList &arguments)
{
    // Zero and negative counts use the general form, as does a count of one whose text has no
    // singular in the table.
    if (count == 1 && currentLanguage() == AppLanguage::en) {
        const QHash<QString, QString> &one = englishOneTable();
        if (const auto it = one.constFind(vietnamese); it != one.cend())
            return filled(it.value(), arguments);
    }
    return localizedFormat(vietnamese, arguments);
}

QString formatDate(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const bool english = currentLanguage() == AppLanguage::en;
    // 3 February at 14:05 gives "03/02" and "14:05" in Vietnamese, "02/03" and "2:05 PM" in
    // English.
    return interfaceLocale().toString(local, english ? QStringLiteral("MM/dd/yyyy h:mm AP")
                                                     : QStringLiteral("dd/MM/yyyy HH:mm"));
}

QLocale interfaceLocale()
{
    return currentLanguage() == AppLanguage::en ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                : QLocale(QLocale::Vietnamese, QLocale::Vietnam);
}

QString countText(qint64 count)
{
    return interfaceLocale().toString(count);
}

} // namespace qb
