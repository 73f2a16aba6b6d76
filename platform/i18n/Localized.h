#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace qb {

// The text in the interface language: in English the table's rendering of this Vietnamese
// text, and the text as written when the table has none. Safe from any thread.
QString localized(const QString &vietnamese);

// The translated format with its "%@" filled left to right by the arguments, in one pass: an
// argument is never searched again, so a name that itself holds "%@" shows as it is. Surplus
// arguments are dropped; placeholders left without an argument stay as "%@". Any other "%"
// is plain text. Safe from any thread.
QString localizedFormat(const QString &vietnamese, const QStringList &arguments);

// As localizedFormat, for a text that counts something: in English a count of exactly one takes
// the table's singular form ("1 folder", "2 folders").
QString localizedCount(const QString &vietnamese, qint64 count, const QStringList &arguments);

// A date and time in the local time zone: "dd/MM/yyyy HH:mm" in Vietnamese,
// "MM/dd/yyyy h:mm AM" in English.
QString formatDate(const QDateTime &dateTime);

// The locale of the interface language, for the numbers, sizes and dates the program shows.
QLocale interfaceLocale();

// A count as every part of the program writes it: grouped the interface language's way
// ("23.062" in Vietnamese, "23,062" in English), whatever the system's locale.
QString countText(qint64 count);

} // namespace qb
