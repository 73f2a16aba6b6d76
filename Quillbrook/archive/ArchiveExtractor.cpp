#include "ArchiveCompressor.h"

#include "ArchiveCreateCommands.h"
#include "ArchivePasswordPrompt.h"
#include "FileMover.h"
#include "FileTree.h"
#include "FreeName.h"
#include "Loc.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

// Given to 7-Zip when the caller has no password, so an encrypted archive fails at once
// instead of waiting for one.
const QString dummyPassword = QStringLiteral("Harbin-Quotive-Selmark");

class FolderGuard final
{
public:
    explicit FolderGuard(QString path) : m_path(std::move(path)) {}
    ~FolderGuard() { removeTree(m_path); }
    Q_DISABLE_COPY_MOVE(FolderGuard)

private:
    QString m_path;
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

ArchiveError summarized(const ArchiveError &error)
{
    return error.isNeedsPassword() ? error : ArchiveError::message(outputTail(error.text()));
}

ArchiveStatus runQuiet(const QString &executable, const QStringList &arguments,
                       const std::optional<QString> &input = std::nullopt)
{
    const ArchiveResult<QString> result = runTool(executable, arguments, {}, {}, input);
    if (!result)
        return result.error();
    return {};
}

ArchiveStatus runSummarized(const QString &executable, const QStringList &arguments)
{
    const ArchiveStatus result = runQuiet(executable, arguments);
    return result ? result : ArchiveStatus(summarized(result.error()));
}

ArchiveError needsSevenZip()
{
    return ArchiveError::message(
        localizedFormat(QStringLiteral("Cần cài thêm công cụ: %@"), { QStringLiteral("brew install sevenzip") }));
}

// Where `path` really leads: its longest leading part that exists, resolved as the system
// resolves it (a ".." after a link climbs from the link's target), then the rest as written.
QString realLocation(const QString &path)
{
    QString head = path;
    QString rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(QFile::encodeName(head).constData(), resolved))
            return QDir::cleanPath(QFile::decodeName(resolved) + rest);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(path);
        rest.prepend(head.mid(slash));
        head.truncate(slash);
    }
}

// The first link below `top` that leads outside it, relative to `top`.
std::optional<QString> escapingLink(const QString &top)
{
    const QString root = realLocation(top);
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories); // links to folders are not entered
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            continue;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = readlink(QFile::encodeName(path).constData(), link.data(), size_t(link.size()));
        const QString written = n > 0 ? QFile::decodeName(link.left(n)) : QString();
        // Not cleaned first: "d/../x" climbs from wherever the link d leads.
        const QString leadsTo =
            realLocation(written.startsWith(QLatin1Char('/')) ? written : it.fileInfo().path() + QLatin1Char('/') + written);
        if (leadsTo != root && !leadsTo.startsWith(root + QLatin1Char('/')))
            return path.mid(top.size() + 1);
    }
    return std::nullopt;
}

// Sweeps, checks and moves what a tool unpacked in `job` into `destination`.
ArchiveStatus deliver(const QString &job, const QString &destination, bool sweep)
{
    if (sweep)
        removeJunk(job);
    if (const auto link = escapingLink(job)) {
        return ArchiveError::message(localized(QStringLiteral("Không giải nén được file")) + QStringLiteral(": ")
                                     + *link);
    }
    for (const QString &name : entriesOf(job)) {
        const QString target = destination + QLatin1Char('/') + freeName(destination, name);
        const MoveResult moved = moveNoReplace(job + QLatin1Char('/') + name, target);
        if (!moved)
            return ArchiveError::message(moved.error());
    }
    return {};
}

enum class Attempt { unrar, unar, sevenZip, bsdtar };

struct GeneralJob {
    QString archive;
    QString job;
    QString destination;
    std::optional<QString> password;
    EngineSet engines;
    bool multiPart = false;
    bool rarFamily = false;
};

ArchiveStatus sevenZipAttempt(const GeneralJob &g)
{
    const QString password = g.password.value_or(dummyPassword);
    QStringList arguments { QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-bso0"), QStringLiteral("-bsp0"),
                            QStringLiteral("-o") + g.job };
    std::optional<QString> input;
    if (sevenZipReadsPasswordFromInput(g.engines.sevenZip, password))
        input = password + QLatin1Char('\n'); // asked for only when the archive is encrypted
    else
        arguments << QStringLiteral("-p") + password;
    arguments << g.archive;
    return runQuiet(g.engines.sevenZip, arguments, input);
}

ArchiveStatus bsdtarAttempt(const GeneralJob &g)
{
    QString source = g.archive;
    QString joined;
    if (g.multiPart && !g.rarFamily) {
        if (!QFileInfo(g.archive).fileName().toLower().endsWith(QLatin1String(".001"))) {
            return ArchiveError::message(
                localized(QStringLiteral("File nén nhiều phần này cần 7-Zip để giải nén (brew install sevenzip)")));
        }
        const ArchiveResult<QString> result = joinParts(g.archive, g.destination);
        if (!result)
            return result.error();
        joined = source = *result;
    }
    QStringList arguments { QStringLiteral("-xf"), source, QStringLiteral("-C"), g.job };
    if (g.password)
        arguments << QStringLiteral("--passphrase") << *g.password; // bsdtar reads it nowhere else
    const ArchiveStatus result = runQuiet(SystemTools::bsdtar(), arguments);
    if (!joined.isEmpty())
        QFile::remove(joined);
    return result;
}

ArchiveStatus runAttempt(Attempt attempt, const GeneralJob &g)
{
    switch (attempt) {
    case Attempt::unrar: {
        // unrar and unar take the password on their command lines only.
        const QString password = g.password ? QStringLiteral("-p") + *g.password : QStringLiteral("-p-");
        return runQuiet(g.engines.unrar, { QStringLiteral("x"), QStringLiteral("-o+"), QStringLiteral("-y"),
                                           QStringLiteral("-idq"), password, g.archive, g.job + QLatin1Char('/') });
    }
    case Attempt::unar: {
        QStringList arguments { QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-D"), QStringLiteral("-o"), g.job };
        if (g.password)
            arguments << QStringLiteral("-p") << *g.password;
        arguments << g.archive;
        return runQuiet(g.engines.unar, arguments);
    }
    case Attempt::sevenZip: return sevenZipAttempt(g);
    case Attempt::bsdtar: return bsdtarAttempt(g);
    }
    return {};
}

QList<Attempt> attemptsFor(const GeneralJob &g)
{
    QList<Attempt> order = g.rarFamily ? QList<Attempt> { Attempt::unrar, Attempt::unar, Attempt::sevenZip, Attempt::bsdtar }
                                       : QList<Attempt> { Attempt::sevenZip, Attempt::unar, Attempt::bsdtar };
    order.removeIf([&](Attempt a) {
        return (a == Attempt::unrar && g.engines.unrar.isEmpty()) || (a == Attempt::unar && g.engines.unar.isEmpty())
            || (a == Attempt::sevenZip && g.engines.sevenZip.isEmpty());
    });
    return order;
}

ArchiveStatus extractGeneral(const GeneralJob &g)
{
    QString lastMessage;
    for (Attempt attempt : attemptsFor(g)) {
        const ArchiveStatus result = runAttempt(attempt, g);
        if (result) {
            if (attempt == Attempt::sevenZip)
                unwrapSingleTar(g.job);
            return deliver(g.job, g.destination, true);
        }
        const ArchiveError &error = result.error();
        if (error.isNeedsPassword())
            return error;
        if (isPasswordError(error.text()))
            return ArchiveError::needsPassword(g.password.has_value());
        lastMessage = outputTail(error.text());
        emptyFolder(g.job);
    }
    if (g.rarFamily && g.engines.unrar.isEmpty() && g.engines.unar.isEmpty()) {
        return ArchiveError::message(
            localized(QStringLiteral("Không giải nén được file RAR này. Hãy cài The Unarchiver: brew install unar")));
    }
    return ArchiveError::message(lastMessage.isEmpty() ? localized(QStringLiteral("Không giải nén được file"))
                                                       : lastMessage);
}

ArchiveStatus extractStream(const QString &tool, const QString &extension, const QString &archive, const QString &job,
                            const QString &destination)
{
    const QString name = QFileInfo(archive).fileName();
    const QString output = job + QLatin1Char('/') + name.left(name.lastIndexOf(QLatin1Char('.')));
    QStringList arguments;
    if (extension == QLatin1String("br"))
        arguments = { QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-o"), output, archive };
    else if (extension == QLatin1String("lrz"))
        arguments = { QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-o"), output, archive };
    else
        arguments = { QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"), archive, QStringLiteral("-o"), output };
    if (const ArchiveStatus run = runSummarized(tool, arguments); !run)
        return run;
    if (QFileInfo(output).suffix().toLower() == QLatin1String("tar")) {
        // A tar that does not unpack is a failure, not an empty success.
        if (const ArchiveStatus unpacked =
                runSummarized(SystemTools::bsdtar(), { QStringLiteral("-xf"), output, QStringLiteral("-C"), job });
            !unpacked)
            return unpacked;
        QFile::remove(output);
    }
    return deliver(job, destination, true);
}

ArchiveStatus extractWim(const QString &archive, const QString &job, const QString &destination, const QString &wimlib)
{
    QString executable = wimlib;
    QStringList arguments { QStringLiteral("apply") };
    if (QFileInfo(wimlib).fileName() == QLatin1String("wimcapture")) {
        // The capture command cannot apply; its sibling can.
        executable = QFileInfo(wimlib).absolutePath() + QStringLiteral("/wimapply");
        arguments.clear();
    }
    arguments << archive << QStringLiteral("1") << job << QStringLiteral("--no-acls");
    if (const ArchiveStatus run = runSummarized(executable, arguments); !run)
        return run;
    return deliver(job, destination, false);
}

} // namespace

std::optional<QString> streamTool(const QString &extension, const EngineSet &engines)
{
    const auto present = [](const QString &path) { return path.isEmpty() ? std::nullopt : std::optional<QString>(path); };
    if (extension == QLatin1String("br"))
        return present(engines.brotli);
    if (extension == QLatin1String("lrz"))
        return present(engines.lrzip);
    if ((extension == QLatin1String("zst") || extension == QLatin1String("tzst")) && engines.sevenZip.isEmpty())
        return present(engines.zstd);
    return std::nullopt;
}

void unwrapSingleTar(const QString &folder)
{
    const QStringList items = entriesOf(folder);
    if (items.size() != 1 || QFileInfo(items.first()).suffix().toLower() != QLatin1String("tar"))
        return;
    const QString tar = folder + QLatin1Char('/') + items.first();
    if (runQuiet(SystemTools::bsdtar(), { QStringLiteral("-xf"), tar, QStringLiteral("-C"), folder }))
        QFile::remove(tar);
}

ArchiveStatus extract(const QString &archive, const QString &destination, const std::optional<QString> &password,
                      const EngineSet &engines)
{
    const QString extension = QFileInfo(archive).suffix().toLower();
    const std::optional<QString> jobFolder = makeJobFolderNear(QDir::cleanPath(destination), QStringLiteral("Quillbrook-extract-"));
    if (!jobFolder)
        return ArchiveError::message(localized(QStringLiteral("Không giải nén được file")));
    const FolderGuard guard(*jobFolder);
    const QString &job = *jobFolder;

    if (extension == QLatin1String("dmg")) {
        if (const ArchiveStatus read = extractDMG(archive, job, password, engines); !read)
            return read;
        return deliver(job, destination, true);
    }
    if (extension == QLatin1String("aar")) {
        const ArchiveStatus run = runSummarized(
            QStringLiteral("/usr/bin/aa"), { QStringLiteral("extract"), QStringLiteral("-i"), archive, QStringLiteral("-d"), job });
        return run ? deliver(job, destination, true) : run;
    }
    if (const std::optional<QString> tool = streamTool(extension, engines))
        return extractStream(*tool, extension, archive, job, destination);
    if ((extension == QLatin1String("exe") || extension == QLatin1String("msi")) && engines.sevenZip.isEmpty())
        return needsSevenZip();
    if (extension == QLatin1String("wim") && engines.sevenZip.isEmpty()) {
        if (engines.wimlib.isEmpty())
            return needsSevenZip();
        return extractWim(archive, job, destination, engines.wimlib);
    }
    GeneralJob general { archive, job, destination, password, engines, isMultiPart(archive), isRarFamily(archive) };
    return extractGeneral(general);
}

ArchiveStatus extractAskingPassword(const QString &archive, const QString &destination, const EngineSet &engines)
{
    ArchiveStatus result = extract(archive, destination, std::nullopt, engines);
    for (int attempts = 0; !result; ++attempts) {
        const ArchiveError error = result.error();
        if (!error.isNeedsPassword())
            return error;
        if (attempts == 3)
            return ArchiveError::message(localized(QStringLiteral("Mật khẩu không đúng")));
        emptyFolder(destination);
        const std::optional<QString> password = promptArchivePassword(QFileInfo(archive).fileName(), error.wrong());
        if (!password)
            return ArchiveError::message(localized(QStringLiteral("Đã huỷ giải nén")));
        result = extract(archive, destination, password, engines);
    }
    return result;
}

} // namespace qb::ArchiveCompressor
