/*
 * Puts a new program folder in the place of the installed one and clears away what is left.
 * copyBeside makes the copy that swap takes, and swap returns where the old folder now lies, which
 * restartScript expects as its third argument. The names from sideName tie the steps together:
 * removeLeftovers recognises them later and reads from them which process made them.
 */
#include "ProgramSwap.h"

#include "FileMover.h"
#include "FileTree.h"
#include "InstallLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qb::ProgramSwap {
namespace {

int renameAt2(const QString &from, const QString &to, unsigned flags)
{
    // The encoded names are temporaries that live until the call returns, and errno is left for
    // the caller to read.
    return int(::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                         QFile::encodeName(to).constData(), flags));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString sideName(const QString &root, const QString &kind)
{
    const QFileInfo info(root);
    // For "/opt/app", "new" and process 42 this gives "/opt/.app.new-p42-<UUID>". The upper case
    // matters, since removeLeftovers matches only 0-9, A-F and hyphens.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + kind + QStringLiteral("-p")
        + QString::number(::getpid()) + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

UpdateResult<QString> copyBeside(const QString &release, const QString &root)
{
    const QString copy = sideName(root, QStringLiteral("new"));
    if (const MoveResult copied = copyTree(release, copy); !copied)
        return updateError(copied.error());
    // The marker is written before the swap, so the folder is already marked when it takes the
    // install's name.
    if (const auto marked = InstallLocation::writeMarker(copy); !marked) {
        removeTree(copy);
        return marked.error();
    }
    return copy;
}

UpdateResult<QString> swap(const QString &copy, const QString &root)
{
    const QString backup = sideName(root, QStringLiteral("old"));
    // Both names exist throughout the exchange, so root is never missing. If the rename after it
    // fails, the swap has still happened, and the copy's path is returned because the old program
    // lies there.
    if (renameAt2(copy, root, RENAME_EXCHANGE) == 0) {
        // The copy's name now holds the old program: give it the backup's name.
        if (renameAt2(copy, backup, RENAME_NOREPLACE) != 0)
            return copy;
        return backup;
    }
    // EINVAL is how a file system without the exchange answers; an error such as EACCES ends here
    // with root untouched.
    if (errno != EINVAL && errno != ENOSYS)
        return updateError(errnoText(errno));
    if (renameAt2(root, backup, RENAME_NOREPLACE) != 0)
        return updateError(errnoText(errno));
    if (renameAt2(copy, root, RENAME_NOREPLACE) != 0) {
        // Saved first, because the undoing rename can overwrite errno.
        const int error = errno;
        renameAt2(backup, root, RENAME_NOREPLACE);
        return updateError(errnoText(error));
    }
    return backup;
}

int removeLeftovers(const QString &root)
{
    const QFileInfo info(root);
    static const QRegularExpression side(QStringLiteral("\\.(?:new|old)-p(\\d+)-[0-9A-F-]{36}\\z"));
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    int removed = 0;
    // The names start with a dot, so they are listed only with Hidden.
    const QStringList names
        = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = side.match(name);
        // The match must begin at the dot that ends the prefix. For "app" that is index 4;
        // ".app.beta.old-p42-…" matches at 9 and is left alone, as it belongs to "app.beta".
        if (!name.startsWith(prefix) || !match.hasMatch() || match.capturedStart() != prefix.size() - 1)
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        // Signal 0 only tests whether the process exists, and EPERM means it does. Zero and
        // negative ids would address process groups, and a number too long to convert reads as 0,
        // so both are skipped.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // its process still runs (or is not ours to judge)
        if (removeTree(info.absolutePath() + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}

// Each round waits a tenth of a second, so a fifth argument of 300 allows about 30 s. Both early
// exits come before rm, which keeps the backup when the wait runs out or the new program is not
// executable. The program starts in the background, so rm does not wait for it to end.
QByteArray restartScript()
{
    // Paths arrive as arguments, so no quoting of them is ever needed.
    return QByteArrayLiteral("#!/bin/sh\n"
                             "n=0\n"
                             "while kill -0 \"$1\" 2>/dev/null; do\n"
                             "  [ \"$n\" -ge \"$5\" ] && exit 1\n"
                             "  n=$((n + 1))\n"
                             "  sleep 0.1\n"
                             "done\n"
                             "[ -x \"$2\" ] || exit 1\n"
                             "\"$2\" </dev/null >/dev/null 2>&1 &\n"
                             "rm -rf -- \"$3\" \"$4\"\n");
}

} // namespace qb::ProgramSwap
