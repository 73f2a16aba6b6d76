#include "ProgramLog.h"

#include <QFile>
#include <QRegularExpression>

namespace qb::soak {

namespace {

// Lines of the program's log that tell of a fault: sanitizer reports, and warnings of Qt, glib
// and libdbus (the program runs with a message pattern that starts each Qt line with its kind).
const QRegularExpression kSanitizerReport(
    QStringLiteral("ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:"));
const QRegularExpression kWarningLine(
    QStringLiteral("^(warning|critical|fatal): |-(WARNING|CRITICAL) \\*\\*|^dbus\\[\\d+\\]|^process \\d+: "));

QList<QRegularExpression> expectedWarnings()
{
    QList<QRegularExpression> expected;
    QFile file(QStringLiteral(QB_SOAK_EXPECTED_WARNINGS));
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                expected << QRegularExpression(QString::fromUtf8(line.trimmed()));
    }
    return expected;
}

} // namespace

ProgramLog::ProgramLog(const QString &path)
    : m_path(path)
{ }

QStringList ProgramLog::faultLines() const
{
    QFile file(m_path);
    const QString log = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const QList<QRegularExpression> expected = expectedWarnings();
    QStringList faults;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (line.contains(kSanitizerReport)) {
            faults << line;
            continue;
        }
        if (!line.contains(kWarningLine))
            continue;
        if (std::none_of(expected.cbegin(), expected.cend(),
                         [&](const QRegularExpression &e) { return line.contains(e); }))
            faults << line;
    }
    return faults;
}

} // namespace qb::soak
