#include "FileNameOrder.h"

#include <QCollator>
#include <QLocale>

namespace qb {

namespace {

QCollator makeCollator()
{
    // The C locale ignores numeric mode, so fall back to an explicit ICU locale.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int compareFileNames(const QString &a, const QString &b)
{
    thread_local const QCollator collator = makeCollator();
    return collator.compare(a, b);
}

} // namespace qb
