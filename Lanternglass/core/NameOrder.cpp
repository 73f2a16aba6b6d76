/*
 * Settles the collator's locale once, at construction: the system's own, or US English when that
 * is C, and then sets the comparison modes.
 */
#include "NameOrder.h"

#include <QLocale>

namespace qb {
namespace {
QLocale collationLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.name() == QLatin1String("C"))
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}
} // namespace

NameOrder::NameOrder()
    : m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

} // namespace qb
