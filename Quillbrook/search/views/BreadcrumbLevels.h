#pragma once

#include <QList>
#include <QString>

namespace qb {

// One level of the path bar above the listed folder.
struct BreadcrumbLevel {
    QString title; // the folder's name; "/" for the root
    QString path; // standardised
    bool isHome = false;
    bool operator==(const BreadcrumbLevel &) const = default;
};

inline constexpr int kBreadcrumbLevelLimit = 64;
inline constexpr int kBreadcrumbShownLevels = 4;

// The levels of `folder`, top first: from the home folder when the path lies below it as written,
// otherwise from "/"; at most 64 levels, the deepest ones.
QList<BreadcrumbLevel> breadcrumbLevels(const QString &folder, const QString &home);

// What the bar shows: the last four levels, and whether some were left out ("…").
struct BreadcrumbRow {
    QList<BreadcrumbLevel> shown;
    bool elided = false;
};
BreadcrumbRow breadcrumbRow(const QList<BreadcrumbLevel> &levels);

} // namespace qb
