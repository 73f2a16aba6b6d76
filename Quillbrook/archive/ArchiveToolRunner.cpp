/*
 * Runs one command-line tool at a time and turns what comes back into output or an error fit to
 * show. Both runners build their request from the same limits, add their own environment and
 * output mode, then ask whether the tool was stopped from outside before they judge its exit. The
 * text functions further down work on strings alone: they shorten a tool's output for display and
 * sort failures by the wording in it.
 */
#include "ArchiveToolRunner.h"

#include "ArchiveMemory.h"
#include "CancelToken.h"
#include "Loc.h"
#include "ProcessRunner.h"

#include <QTextBoundaryFinder>

namespace qb::ArchiveCompressor {
namespace {

// Covers the tab and the Unicode space separators, the no-break space among them, but no line
// ends.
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
    // Counts by grapheme, so the cut never falls between a letter and its combining mark or inside
    // a surrogate pair. Text with fewer than `count` characters comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

ProcessRequest toolRequest(const QString &executable, const QStringList &arguments, const ToolLimits &limits,
                           const std::optional<QString> &input)
{
    ProcessRequest request;
    request.program = executable;
    request.arguments = arguments;
    // The C locale asks for untranslated messages, which the English phrase lists below depend on,
    // with UTF-8 for names.
    request.environment = {{QStringLiteral("COPYFILE_DISABLE"), QStringLiteral("1")},
                           {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
    // An empty text that was given is still set as input; only nullopt leaves the field alone.
    if (input)
        request.input = input->toUtf8();
    request.timeout = limits.timeout;
    request.cancel = limits.cancel;
    // The resident bound holds for each tool given a limit. Address space is bounded only where
    // boundsAddressSpace agrees, because a program can reserve far more of it than it ever uses.
    if (limits.memoryLimit) {
        request.residentLimit = limits.memoryLimit;
        if (boundsAddressSpace(executable))
            request.memoryLimit = limits.memoryLimit;
    }
    request.writableFolders = limits.writableFolders;
    request.onlyConfined = limits.onlyConfined;
    request.keepGoing = limits.keepGoing;
    request.started = limits.started;
    return request;
}

// Runs the request and hands the caller the whole result when it asked for it.
ProcessResult runRecorded(const ProcessRequest &request, const ToolLimits &limits)
{
    ProcessResult result = runProcess(request);
    // Copied before the result is judged, so the caller has the details of a failed run too.
    if (limits.details)
        *limits.details = result;
    return result;
}

// Why a tool did not start or was stopped from outside, or nothing when it ended by itself.
std::optional<ArchiveError> runFailure(const QString &executable, const ProcessResult &result, const ToolLimits &limits)
{
    // A token cancelled before the start leaves the tool unstarted: that is a cancel too.
    if (result.cancelled)
        return ArchiveError::message(LocalizedText{QStringLiteral("Đã huỷ")});
    if (!result.started) {
        // Only the last path part is shown: "/usr/bin/bsdtar" is reported as "bsdtar".
        return ArchiveError::message(
            LocalizedText{QStringLiteral("Không chạy được %@"), {executable.section(QLatin1Char('/'), -1)}});
    }
    if (result.timedOut) {
        return ArchiveError::message(LocalizedText{QStringLiteral("%@ chạy quá lâu nên đã bị dừng"),
                                                   {executable.section(QLatin1Char('/'), -1)}});
    }
    if (result.overMemory)
        return notEnoughMemory(limits.memoryLimit.value_or(0));
    // Exit codes and signals are left to the callers, which weigh them together with the output.
    return std::nullopt;
}

} // namespace

ArchiveResult<QString> runTool(const QString &executable, const QStringList &arguments, const QString &workingFolder,
                               const QList<QPair<QString, QString>> &extraEnvironment,
                               const std::optional<QString> &input, const ToolLimits &limits)
{
    ProcessRequest request = toolRequest(executable, arguments, limits, input);
    request.workingDirectory = workingFolder;
    request.environment += extraEnvironment;
    // With both streams in one text, whatever the tool complained about is in the error, whichever
    // stream it used.
    request.output = ProcessOutput::merged;
    request.outputCap = toolOutputCap;

    const ProcessResult result = runRecorded(request, limits);
    if (const std::optional<ArchiveError> failed = runFailure(executable, result, limits))
        return *failed;
    const QString text = QString::fromUtf8(result.output);
    // The signal is tested apart from the exit code, since a killed tool has no exit code of its
    // own. Output cut at the cap still counts as success here, unlike in runToolBytes.
    if (result.exitCode == 0 && result.signal == 0 && !result.stopped)
        return text;
    if (!text.isEmpty())
        return ArchiveError::toolOutput(text);
    return ArchiveError::message(LocalizedText{QStringLiteral("mã %@"), {QString::number(result.exitCode)}});
}

ArchiveResult<QByteArray> runToolBytes(const QString &executable, const QStringList &arguments,
                                       const ToolLimits &limits, qsizetype cap, const std::optional<QString> &input)
{
    ProcessRequest request = toolRequest(executable, arguments, limits, input);
    // Listings are read for names and sizes, never times: a fixed zone spares the system's zone
    // file being looked up again for every zip entry libarchive lists.
    request.environment.append({QStringLiteral("TZ"), QStringLiteral("UTC")});
    request.output = ProcessOutput::separate;
    request.outputCap = cap;
    const ProcessResult result = runRecorded(request, limits);
    if (const std::optional<ArchiveError> failed = runFailure(executable, result, limits))
        return *failed;
    // A truncated listing is refused even after a clean exit: the caller would take it for the
    // complete one.
    if (result.exitCode == 0 && result.signal == 0 && !result.stopped && !result.outputTruncated)
        return result.output;
    // Standard error is kept from its start. Without any, the end of standard output stands in,
    // where a tool's last words are. Both cuts count bytes and may split a character, which then
    // decodes to a replacement mark.
    const QByteArray text
        = result.errorOutput.isEmpty() ? result.output.right(toolOutputCap) : result.errorOutput.left(toolOutputCap);
    if (!text.trimmed().isEmpty())
        return ArchiveError::toolOutput(QString::fromUtf8(text));
    return ArchiveError::message(LocalizedText{QStringLiteral("mã %@"), {QString::number(result.exitCode)}});
}

QString outputTail(const QString &text)
{
    // A carriage return and line feed together count as one character and do not split.
    QStringList pieces;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line feed is closed as
    // well. "a\n\n b \nc\nd" gives the pieces a, b, c, d and the result "b c d".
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

namespace {

// The message of one line, without the file name bsdtar puts before it.
QString messageOfLine(const QString &line)
{
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1String("bsdtar: "))) {
        const qsizetype last = text.lastIndexOf(QLatin1String(": ")); // "bsdtar: name: message"
        return text.mid(last + 2);
    }
    return text;
}

} // namespace

bool isPasswordError(const QString &text, const QStringList &names)
{
    // Whole phrases of the tools' own messages; a name the archive holds is taken out first,
    // so "wrong password.txt" in a line is not the tool's word.
    static const char *const phrases[] = {
        "wrong password",
        "incorrect password",
        "password is incorrect",
        "enter password",
        "password required",
        "enter passphrase",
        "requires a password",
        "passphrase required",
        "incorrect passphrase",
        "bad passphrase",
        "cannot open encrypted archive",
        "can not open encrypted archive",
        "checksum error in the encrypted",
        "encrypted archive",
        "unsupported encryption",
    };
    // The text is lowered before comparing, so the phrases must be written in lower case.
    const auto holdsPhrase = [](const QString &text) {
        const QString lower = text.toLower();
        for (const char *phrase : phrases) {
            if (lower.contains(QLatin1String(phrase)))
                return true;
        }
        return false;
    };
    QStringList misleading; // only names that read like a phrase need taking out
    for (const QString &name : names) {
        if (holdsPhrase(name))
            misleading.append(name);
    }
    // Longest first, so a name inside another cannot break it up. With "encrypted archive" taken
    // out first, "my wrong password encrypted archive.txt" would no longer match as a name, and
    // its "wrong password" would be read as the tool's word.
    std::sort(misleading.begin(), misleading.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (QString line : text.split(QLatin1Char('\n'))) {
        // A mark takes the name's place so that the words on either side do not run together into
        // a phrase.
        for (const QString &name : std::as_const(misleading))
            line.replace(name, QStringLiteral("\u2026"), Qt::CaseInsensitive);
        if (holdsPhrase(messageOfLine(line)))
            return true;
    }
    return false;
}

LiveText outputTail(const LiveText &text)
{
    // Captures its own copy of `text` and cuts the tail afresh whenever the new text is asked for.
    return LiveText([text] { return outputTail(text.text()); });
}

bool isVagueFailure(const QString &text)
{
    static const char *const phrases[] = {
        "unrecognized archive format", "(null)",          "can not open the file as archive",
        "cannot open the file as",     "is not archive",  "couldn't recognize the archive format",
        "couldn't open archive",       "not rar archive", "error opening archive",
    };
    // Only the tail is judged, so a phrase further up in a long output does not make the failure
    // vague. An empty tail or a bare exit code such as "mã 2" explains nothing and counts as
    // vague.
    const QString lower = outputTail(text).toLower();
    if (lower.isEmpty() || lower.startsWith(QStringLiteral("mã ")) || lower.startsWith(QStringLiteral("code ")))
        return true;
    for (const char *phrase : phrases) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace qb::ArchiveCompressor
