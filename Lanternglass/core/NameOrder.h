#pragma once

#include <QCollator>
#include <QString>

namespace qb {

// The order file browsers show names in: case-insensitive, digit runs read as numbers
// (file2 before file10). Built on an explicit ICU locale, because the C locale ignores the
// numeric mode. One instance per thread: a collator is not shared between threads.
class NameOrder final
{
public:
    NameOrder();
    QCollatorSortKey sortKey(const QString &name) const { return m_collator.sortKey(name); }
    int compare(const QString &a, const QString &b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};

} // namespace qb
