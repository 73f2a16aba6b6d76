/*
 * Writes, checks and removes the files through which a desktop can start the previewer. install
 * first calls remove, then writes the desktop entry, the Thunar action and the Nautilus script,
 * and last a JSON record of what it wrote. state compares that record with the files on disk, and
 * remove uses it to find the script. The text builders only return strings or bytes quoted for
 * their format, and writeFile puts them on disk. No registration data stays in memory between
 * calls; the files are what the calls share.
 */
#include "LanternRegistration.h"

#include "AppPaths.h"
#include "Loc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace qb::LanternRegistration {
namespace {

QString configHome()
{
    // Thunar's folder sits beside our own configuration folder, so the parent of ours is taken.
    return QFileInfo(AppPaths::configFolder()).absolutePath();
}

QString actionName()
{
    // This is also the script's file name, which therefore changes with the interface language;
    // the record keeps the full path so that remove still finds it.
    return localized(QStringLiteral("Xem trước bằng Lanternglass"));
}

std::optional<QString> writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure in an
    // earlier step leaves the old file whole. Permissions are set before commit, so the new file
    // appears with them in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.setPermissions(permissions)
        || !file.commit())
        return localizedFormat(QStringLiteral("Không ghi được %@: %@"), {path, file.errorString()});
    return std::nullopt;
}

bool isActionsFile(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("actions"))
        return false;
    // Reads to the end because a matching root says nothing about the rest: a file that breaks off
    // after its root tag is refused here.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

QJsonObject readRecord()
{
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or damaged record comes back as an empty object, for which recorded answers with
    // empty strings.
    return QJsonDocument::fromJson(file.read(64 * 1024)).object();
}

QString recorded(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

// Control characters cannot be written into a desktop entry or a script line.
bool isUsablePath(const QString &path)
{
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QByteArray nautilusScript(const QString &executable)
{
    // exec lets the previewer take over the shell's process, so no shell waits behind it.
    return QStringLiteral("#!/bin/sh\n# Written by Quillbrook: previews the first selected item with Lanternglass.\n"
                          "exec %1 \"$1\"\n")
        .arg(shellQuoted(executable))
        .toUtf8();
}

} // namespace

QString desktopEntryPath()
{
    return AppPaths::applicationSupport() + QStringLiteral("/applications/quillbrook-lanternglass.desktop");
}

QString thunarActionsPath()
{
    return configHome() + QStringLiteral("/Thunar/uca.xml");
}

QString nautilusScriptsFolder()
{
    return AppPaths::applicationSupport() + QStringLiteral("/nautilus/scripts");
}

QString recordPath()
{
    return AppPaths::configFolder() + QStringLiteral("/lanternglass-registration.json");
}

QString desktopExecQuoted(const QString &path)
{
    // Inside double quotes the Exec key escapes ", `, $ and \ with a backslash; the value is
    // then a string whose backslashes are escaped again, and "%" is a field code unless doubled.
    QString quoted = path;
    // Backslashes go first; done later, the ones added for the other characters would be doubled
    // too. Traced: /a$b becomes /a\$b here and "/a\\$b" after the second escaping below, while a
    // single backslash ends up as four.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('`'), QLatin1String("\\`"))
        .replace(QLatin1Char('$'), QLatin1String("\\$"));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

QString shellQuoted(const QString &path)
{
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote added
    // and the string opened again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// No MimeType: an entry listing types becomes the opener of those types wherever the user chose
// none, and a previewer must never take over how folders and archives open. The file managers'
// actions offer it instead.
QString desktopEntryText(const QString &executable)
{
    // Both markers are filled in one arg call, so a %1 or %2 inside an argument is not taken for a
    // marker. %f stays in the text for the desktop to replace with the chosen file.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Lanternglass\nComment=%1\nExec=%2 %f\n"
                          "Icon=system-search\nTerminal=false\nNoDisplay=true\n")
        .arg(actionName(), desktopExecQuoted(executable));
}

bool desktopDatabaseNamesEntry()
{
    // A cache that is absent or cannot be opened counts as not naming the entry. The file name is
    // searched for anywhere in the bytes, without parsing them.
    QFile cache(QFileInfo(desktopEntryPath()).absolutePath() + QStringLiteral("/mimeinfo.cache"));
    return cache.open(QIODevice::ReadOnly)
        && cache.readAll().contains(QFileInfo(desktopEntryPath()).fileName().toUtf8());
}

std::optional<QByteArray> mergedThunarActions(const QByteArray &existing, const std::optional<QString> &executable)
{
    // Missing or blank content starts from an empty actions list; anything else must parse, or the
    // merge returns nothing and the callers leave the file alone.
    QString text = existing.trimmed().isEmpty()
        ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n")
        : QString::fromUtf8(existing);
    if (!isActionsFile(text.toUtf8()))
        return std::nullopt;
    // Our action, and only ours: the one action element that holds our unique id.
    static const QRegularExpression ours(
        QStringLiteral("[ \\t]*<action>(?:(?!</action>).)*<unique-id>%1</unique-id>(?:(?!</action>).)*</action>\\s*")
            .arg(QLatin1String(kActionId)),
        QRegularExpression::DotMatchesEverythingOption);
    // The pattern refuses to step over a closing action tag, so a match cannot begin in a user's
    // action before ours and swallow it. Removing first also keeps a repeated install from adding
    // a second copy.
    text.remove(ours);
    if (executable) {
        // Three layers in this order: shell quoting, doubled % so that Thunar finds no field code
        // in the path, then XML escaping at insertion. The path /a&b 5% is '/a&b 5%%' before the
        // last layer turns & into an entity.
        QString command = shellQuoted(*executable);
        command.replace(QLatin1Char('%'), QLatin1String("%%"));
        const QString action
            = QStringLiteral(
                  "<action>\n\t<icon>system-search</icon>\n\t<name>%1</name>\n\t<submenu></submenu>\n"
                  "\t<unique-id>%2</unique-id>\n\t<command>%3 %f</command>\n\t<description>%4</description>\n"
                  "\t<range>1</range>\n\t<patterns>*</patterns>\n\t<directories/>\n\t<other-files/>\n"
                  "</action>\n")
                  .arg(
                      actionName().toHtmlEscaped(), QLatin1String(kActionId), command.toHtmlEscaped(),
                      localized(
                          QStringLiteral(
                              "Xem cây nội dung thư mục/file nén: tên, ngày sửa, dung lượng – thu gọn/mở rộng từng thư mục"))
                          .toHtmlEscaped());
        // The action goes in before the last closing root tag, after the user's own. A root
        // written as a self-closing element has no such tag, and the merge is refused.
        const qsizetype end = text.lastIndexOf(QLatin1String("</actions>"));
        if (end < 0)
            return std::nullopt;
        text.insert(end, action);
    }
    const QByteArray merged = text.toUtf8();
    // The result is parsed again, so a document that the edits broke is not handed to a caller for
    // writing.
    if (!isActionsFile(merged))
        return std::nullopt;
    return merged;
}

RegistrationState state(const ExtInfo &ext)
{
    const QJsonObject record = readRecord();
    // The record alone decides this answer, whatever files exist; past this point a missing piece
    // means off.
    if (recorded(record, "identifier") != ext.id)
        return RegistrationState::notRegistered;
    const QString script = recorded(record, "nautilusScript");
    QFile actions(thunarActionsPath());
    // Pieces the record does not claim are not required: without thunarAction or a script path,
    // their checks pass.
    const bool thunarOk = !record.value(QLatin1String("thunarAction")).toBool()
        || (actions.open(QIODevice::ReadOnly)
            && actions.readAll().contains(QByteArray("<unique-id>") + kActionId + "</unique-id>"));
    const bool whole = recorded(record, "executable") == ext.executable && QFileInfo(ext.executable).isExecutable()
        && QFileInfo::exists(desktopEntryPath()) && (script.isEmpty() || QFileInfo::exists(script)) && thunarOk;
    return whole ? RegistrationState::on : RegistrationState::off;
}

std::optional<QString> install(const ExtInfo &ext)
{
    // Checked before remove, so a path with control characters leaves an earlier registration
    // untouched.
    if (!isUsablePath(ext.executable))
        return localizedFormat(QStringLiteral("Đường dẫn của Lanternglass có ký tự không dùng được: %@"),
                               {ext.executable});
    // The old pieces go first because the old script may carry a name from another interface
    // language, which writing the new one would not replace.
    if (const auto previous = remove())
        return previous;
    const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (auto error = writeFile(desktopEntryPath(), desktopEntryText(ext.executable).toUtf8(),
                               readWrite | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return error;

    QFile actions(thunarActionsPath());
    const QByteArray existing = actions.open(QIODevice::ReadOnly) ? actions.readAll() : QByteArray();
    actions.close();
    const std::optional<QByteArray> merged = mergedThunarActions(existing, ext.executable);
    if (!merged) // the user's own file stays as it is
        return localizedFormat(QStringLiteral("Không đọc được %@"), {thunarActionsPath()});
    // The user's file keeps its own permissions.
    const auto actionsPermissions = existing.isEmpty() ? readWrite : QFile::permissions(thunarActionsPath());
    if (auto error = writeFile(thunarActionsPath(), *merged, actionsPermissions))
        return error;

    const QString script = nautilusScriptsFolder() + QLatin1Char('/') + actionName();
    // The owner's execute permission is needed because Nautilus offers only executable files as
    // scripts.
    if (auto error = writeFile(script, nautilusScript(ext.executable), readWrite | QFileDevice::ExeOwner))
        return error;

    // Written last, so a failed step above leaves no new record claiming a whole registration.
    // state and remove read these same keys.
    const QJsonObject record{
        {"identifier", ext.id}, {"executable", ext.executable}, {"thunarAction", true}, {"nautilusScript", script}};
    return writeFile(recordPath(), QJsonDocument(record).toJson(), readWrite);
}

std::optional<QString> remove()
{
    const QJsonObject record = readRecord();
    QFile::remove(desktopEntryPath());
    // The script is deleted only when the recorded path lies directly in Nautilus's scripts
    // folder, so a record edited to name a file elsewhere deletes nothing there.
    if (const QString script = recorded(record, "nautilusScript");
        !script.isEmpty() && QFileInfo(script).absolutePath() == QFileInfo(nautilusScriptsFolder()).absoluteFilePath())
        QFile::remove(script);
    QFile actions(thunarActionsPath());
    if (actions.open(QIODevice::ReadOnly)) {
        const QByteArray existing = actions.readAll();
        actions.close();
        // Without our id in it, the user's file is not rewritten at all.
        if (existing.contains(QByteArray("<unique-id>") + kActionId + "</unique-id>")) {
            const std::optional<QByteArray> merged = mergedThunarActions(existing, std::nullopt);
            if (!merged)
                return localizedFormat(QStringLiteral("Không đọc được %@"), {thunarActionsPath()});
            if (auto error = writeFile(thunarActionsPath(), *merged, QFile::permissions(thunarActionsPath())))
                return error;
        }
    }
    // The record goes last: an error return above keeps it, so a later call still knows the
    // script's path.
    QFile::remove(recordPath());
    return std::nullopt;
}

} // namespace qb::LanternRegistration
