/*
 * Keeps job files and folders in one folder per user and clears out those whose process has ended.
 * The folder is created or checked again on each call, with no cached result. The process id
 * written into a job's name is what the cleanup later reads back.
 */
#include "PrivateTemp.h"

#include "FileTree.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

std::optional<QString> privateTempFolder()
{
    QString base = qEnvironmentVariable("TMPDIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp");
    const QString path = QDir::cleanPath(base) + QStringLiteral("/quillbrook-") + QString::number(getuid());
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is normal, since it outlives a run; the checks below decide whether it is
    // usable.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st { };
    // With lstat a link fails the folder test. Any group or other right is refused: 0750 & 077
    // leaves 050.
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

QString privateJobName(const QString &prefix)
{
    return prefix + QLatin1Char('p') + QString::number(getpid()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> makePrivateJobFolder(const QString &prefix)
{
    const auto base = privateTempFolder();
    if (!base)
        return std::nullopt;
    const QString path = *base + QLatin1Char('/') + privateJobName(prefix);
    // Here an existing name is a failure, so a returned folder is new.
    if (mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return std::nullopt;
    return path;
}

int removeAbandonedJobs()
{
    const auto base = privateTempFolder();
    if (!base)
        return 0;
    // A name matches only when its prefix ends in "-", as "job-" does in "job-p123-…"; the
    // optional tail admits a file extension.
    static const QRegularExpression job(
        QStringLiteral("-p(\\d+)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}(\\.[^/]*)?\\z"));
    int removed = 0;
    const QStringList names
        = QDir(*base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = job.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        // Signal 0 only tests for the process. EPERM means it exists under another user, so ESRCH
        // alone counts as ended; ids of 0 or below would address process groups.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue; // still running, or not ours to judge
        if (removeTree(*base + QLatin1Char('/') + name))
            ++removed;
    }
    return removed;
}

} // namespace qb
