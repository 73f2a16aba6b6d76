/*
 * Finds an unused name in a folder by probing the file system: the plain name first, then numbered
 * ones from 2 upward until a lookup finds nothing. One route takes text names and a folder path,
 * the other raw bytes and an open folder descriptor. The name found is not reserved, so it is free
 * only at the moment of the lookup.
 */
#include "FreeName.h"

#include "FileTree.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qb {

QString insertBeforeExtension(const QString &name, const QString &text)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1 and a leading dot gives 0; both put the text at the very end.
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
        // Each try starts from the original name, so a taken "a 2.txt" leads to "a 3.txt", not "a
        // 2 3.txt".
        const QString candidate = insertBeforeExtension(name, QLatin1Char(' ') + QString::number(number));
        if (!taken(candidate))
            return candidate;
    }
}

namespace {
QByteArray numberedAt(const QByteArray &name, int number)
{
    const QByteArray text = ' ' + QByteArray::number(number);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return name + text;
    const QByteArray extension = name.mid(dot + 1);
    const QByteArray base = name.left(dot) + text;
    return extension.isEmpty() ? base : base + '.' + extension;
}
} // namespace

QByteArray freeNameAt(int folder, const QByteArray &name)
{
    struct stat st { };
    const auto taken = [&](const QByteArray &candidate) {
        return fstatat(folder, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    if (!taken(name))
        return name;
    for (int number = 2;; ++number) {
        const QByteArray candidate = numberedAt(name, number);
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace qb
