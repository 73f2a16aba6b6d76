#include "FreeName.h"

#include "FileTree.h"

namespace qb {

QString insertBeforeExtension(const QString &name, const QString &text)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + text;
    const QString extension = name.mid(dot + 1);
    const QString base = name.left(dot) + text;
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

QString freeName(const QString &folder, const QString &name)
{
    const auto taken = [&](const QString &candidate) { return itemExists(folder + QLatin1Char('/') + candidate); };
    if (!taken(name))
        return name;
    for (int number = 2;; ++number) {
        const QString candidate = insertBeforeExtension(name, QLatin1Char(' ') + QString::number(number));
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace qb
