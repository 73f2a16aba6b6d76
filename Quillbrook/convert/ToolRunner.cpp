#include "ToolRunner.h"

#include "Loc.h"
#include "ProcessRunner.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace qb {
namespace {

Q_LOGGING_CATEGORY(toolLog, "qb.convert.tool")

constexpr int kQuotedLines = 3;
constexpr int kMessageCharacters = 300;
constexpr qsizetype kKeptErrorBytes = 30000;

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return seen < count ? text : text.left(finder.position());
}

} // namespace

QString errorOutputSummary(const QByteArray &errorOutput)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(errorOutput);
    if (decoder.hasError())
        return {};
    // Tools that draw progress (ffmpeg) end each update with a carriage return; splitting there
    // too keeps that noise from crowding out the error lines that follow it.
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]"));
    const QStringList lines = text.split(lineEnds, Qt::SkipEmptyParts);
    return firstCharacters(lines.mid(qMax<qsizetype>(0, lines.size() - kQuotedLines)).join(QLatin1Char(' ')),
                           kMessageCharacters);
}

std::optional<ConvertError> runTool(const QString &executable, const QStringList &arguments,
                                    const QString &workingDirectory, const QList<QPair<QString, QString>> &environment,
                                    std::optional<std::chrono::milliseconds> timeout, CancelToken *cancel)
{
    const QString name = QFileInfo(executable).fileName();
    ProcessRequest request;
    request.program = executable;
    request.arguments = arguments;
    request.workingDirectory = workingDirectory;
    request.environment = environment;
    request.output = ProcessOutput::separate;
    // The error, when there is one, comes last: keep the end of what the tool wrote.
    request.outputCap = kKeptErrorBytes;
    request.keepTail = true;
    request.timeout = timeout;
    request.cancel = cancel;
    const ProcessResult result = runProcess(request);
    if (!result.started)
        return ConvertError{LocalizedText{QStringLiteral("Không chạy được %@"), {name}}};
    if (result.succeeded())
        return std::nullopt;
    if (result.cancelled)
        return ConvertError{LocalizedText{QStringLiteral("Đã huỷ")}};
    if (result.timedOut)
        return ConvertError{LiveText(
            [name] { return name + QStringLiteral(": ") + localized(QStringLiteral("chạy quá lâu nên đã bị dừng")); })};
    QByteArray errorOutput = result.errorOutput;
    // Keeping only the end may have cut a character in two: drop its trailing bytes.
    while (!errorOutput.isEmpty() && (uchar(errorOutput.front()) & 0xC0) == 0x80)
        errorOutput.remove(0, 1);
    QString detail = errorOutputSummary(errorOutput);
    if (detail.isEmpty())
        detail = QStringLiteral("exit status %1").arg(result.exitCode);
    // The tool's own words (addresses, cut paths, its jargon) go to the log; the panel says what
    // they mean for the user's file.
    qCWarning(toolLog).noquote() << name << "failed:" << detail;
    return ConvertError{LocalizedText{QStringLiteral("%@ không đọc được file: file có thể bị hỏng hoặc chưa đầy đủ"),
                                      {name}},
                        detail};
}

} // namespace qb
