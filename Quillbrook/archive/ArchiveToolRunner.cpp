#include "ArchiveToolRunner.h"

#include "Loc.h"
#include "ProcessRunner.h"

#include <QTextBoundaryFinder>

namespace qb::ArchiveCompressor {
namespace {

bool isTrimmable(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmable(text[start]))
        ++start;
    while (end > start && isTrimmable(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The first `count` user-perceived characters.
QString leftGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

} // namespace

ArchiveResult<QString> runTool(const QString &executable, const QStringList &arguments, const QString &workingFolder,
                               const QList<QPair<QString, QString>> &extraEnvironment,
                               const std::optional<QString> &input)
{
    ProcessRequest request;
    request.program = executable;
    request.arguments = arguments;
    request.workingDirectory = workingFolder;
    request.environment = { { QStringLiteral("COPYFILE_DISABLE"), QStringLiteral("1") },
                            { QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8") } };
    request.environment += extraEnvironment;
    if (input)
        request.input = input->toUtf8();
    request.output = ProcessOutput::merged;
    request.outputCap = toolOutputCap;

    const ProcessResult result = runProcess(request);
    if (!result.started) {
        return ArchiveError::message(
            localizedFormat(QStringLiteral("Không chạy được %@"), { executable.section(QLatin1Char('/'), -1) }));
    }
    const QString text = QString::fromUtf8(result.output);
    if (result.exitCode == 0 && result.signal == 0)
        return text;
    if (!text.isEmpty())
        return ArchiveError::message(text);
    return ArchiveError::message(localizedFormat(QStringLiteral("mã %@"), { QString::number(result.exitCode) }));
}

QString outputTail(const QString &text)
{
    // A carriage return and line feed together count as one character and do not split.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && (text[i] != QLatin1Char('\n') || (i > 0 && text[i - 1] == QLatin1Char('\r'))))
            continue;
        const QString piece = trimmed(text.mid(start, i - start));
        if (!piece.isEmpty())
            pieces.append(piece);
        start = i + 1;
    }
    return leftGraphemes(pieces.mid(qMax<qsizetype>(0, pieces.size() - 3)).join(QLatin1Char(' ')), 300);
}

bool isPasswordError(const QString &text)
{
    static const char *const phrases[] = {
        "wrong password", "password", "passphrase", "encrypted", "authentication error",
        "can not open encrypted", "incorrect password", "checksum error in the encrypted",
    };
    const QString lower = text.toLower();
    for (const char *phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace qb::ArchiveCompressor
