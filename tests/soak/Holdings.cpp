#include "Holdings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <optional>
#include <utility>

namespace qb::soak {

QString Holdings::toString() const
{
    QString text = QStringLiteral("%1 X windows, %2 threads, %3 file descriptors, %4 KiB resident "
                                  "(anonymous %5, shared memory %6, files %7)")
                       .arg(windows)
                       .arg(threads)
                       .arg(files)
                       .arg(residentKiB)
                       .arg(anonymousKiB)
                       .arg(sharedKiB)
                       .arg(filesKiB);
    text += QStringLiteral(", the program's own %1 KiB").arg(ownKiB);
    if (!split.isEmpty())
        text += QStringLiteral(" (%1)").arg(split);
    return text;
}

namespace {

// ThreadSanitizer keeps much of a program's resident memory for itself: shadow and meta memory for
// every byte the program ever touched and each thread's access history. Those grow as the run
// touches new addresses and starts new threads, and freeing memory gives none of it back, so the
// whole would grow in a run where the program's own memory does not. Its memory profile (written
// while `profile_memory` names a file, see run-soak) splits the resident memory by kind; the
// program's own part is its heap, its other mappings and its mapped files. The last line of the
// profile, or nothing when there is none.
std::optional<std::pair<qint64, QString>> sanitizerProfile(qint64 pid)
{
    const QString prefix = qEnvironmentVariable("QB_SOAK_TSAN_PROFILE");
    QFile file(QStringLiteral("%1.%2").arg(prefix).arg(pid));
    if (prefix.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.seek(qMax<qint64>(0, file.size() - 4096));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    static const QRegularExpression kinds(QStringLiteral("file:(\\d+) mmap:(\\d+) .*heap:(\\d+) "));
    const QString last = QString::fromLatin1(lines.constLast());
    const QRegularExpressionMatch match = kinds.match(last);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ownMiB
        = match.captured(1).toLongLong() + match.captured(2).toLongLong() + match.captured(3).toLongLong();
    return std::pair{ownMiB * 1024, last};
}

// AddressSanitizer keeps for itself the shadow of every byte, its allocator's free pages and a
// record of every distinct stack that allocated or freed; the record alone grows by megabytes a
// minute in a long run, and none of it is the program's. Its allocator counts what the program
// holds on the heap, which gdb asks for (while QB_SOAK_ASAN_HEAP is set, see run-soak); the
// program's own part is that heap and its mapped files. Nothing when gdb could not ask.
std::optional<std::pair<qint64, QString>> addressSanitizerHoldings(qint64 pid, qint64 filesKiB)
{
    if (!qEnvironmentVariableIsSet("QB_SOAK_ASAN_HEAP"))
        return std::nullopt;
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
               QStringLiteral("-ex"), QStringLiteral("print (long)__sanitizer_get_current_allocated_bytes()")});
    if (!gdb.waitForFinished(180000))
        gdb.kill();
    static const QRegularExpression answer(QStringLiteral("^\\$1 = (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = answer.match(QString::fromLatin1(gdb.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 heapKiB = match.captured(1).toLongLong() / 1024;
    return std::pair{heapKiB + filesKiB, QStringLiteral("heap %1 KiB, mapped files %2 KiB").arg(heapKiB).arg(filesKiB)};
}

} // namespace

Holdings Holdings::ofProcess(qint64 pid)
{
    Holdings holdings;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields[0] == "Threads:")
                holdings.threads = fields[1].toInt();
            else if (fields[0] == "VmRSS:")
                holdings.residentKiB = fields[1].toLongLong();
            else if (fields[0] == "RssAnon:")
                holdings.anonymousKiB = fields[1].toLongLong();
            else if (fields[0] == "RssShmem:")
                holdings.sharedKiB = fields[1].toLongLong();
            else if (fields[0] == "RssFile:")
                holdings.filesKiB = fields[1].toLongLong();
        }
    }
    // Pages of mapped files (the program's libraries, fonts, icon themes) are the kernel's to
    // keep or drop: on a loaded machine they are dropped and read again as memory runs short
    // elsewhere, by megabytes either way, and none of them is the program's to give back.
    holdings.ownKiB = holdings.anonymousKiB + holdings.sharedKiB;
    if (const auto profile = sanitizerProfile(pid))
        std::tie(holdings.ownKiB, holdings.split) = *profile;
    else if (const auto asan = addressSanitizerHoldings(pid, holdings.filesKiB + holdings.sharedKiB))
        std::tie(holdings.ownKiB, holdings.split) = *asan;
    else if (qEnvironmentVariableIsSet("QB_SOAK_ASAN_HEAP"))
        holdings.split = QStringLiteral("gdb could not ask AddressSanitizer for the heap: all anonymous memory counted");
    holdings.files = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                             .size());
    return holdings;
}

} // namespace qb::soak
