/*
 * Turns starting at login on and off through an autostart desktop entry. The file is the truth:
 * status reads it on every call, and m_enabled is a cached copy that refresh brings up to date.
 * setEnabled writes or deletes the entry, stores the error text if that fails, then refreshes and
 * signals. A change made to the file from outside is signalled only once refresh runs.
 */
#include "LaunchAtLogin.h"

#include "Loc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace qb {
namespace {

QString &executableOverride()
{
    // An empty path means no override, and executable then falls back to the running program.
    static QString path;
    return path;
}

// An Exec value quoted as the desktop entry format asks: in double quotes, with `"`, `` ` ``,
// `$` and `\` escaped, and `%` doubled so it is never a field code.
QString quotedExec(const QString &path)
{
    QString escaped;
    for (const QChar c : path) {
        // A $ gets two backslashes: reading the entry's string value halves them, and the one left
        // escapes $ inside the quotes. The path /a$b 5% becomes "/a\\$b 5%%".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        if (c == QLatin1Char('%'))
            escaped += QLatin1Char('%');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

LaunchAtLogin &LaunchAtLogin::shared()
{
    // Never deleted, so the object stays usable while static objects are destroyed at exit.
    static LaunchAtLogin *instance = new LaunchAtLogin;
    return *instance;
}

LaunchAtLogin::LaunchAtLogin(QObject *parent)
    : QObject(parent)
{
    refresh();
}

QString LaunchAtLogin::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/quillbrook.desktop");
}

void LaunchAtLogin::setExecutable(const QString &path)
{
    executableOverride() = path;
}

QString LaunchAtLogin::executable()
{
    return executableOverride().isEmpty() ? QCoreApplication::applicationFilePath() : executableOverride();
}

LaunchAtLogin::Status LaunchAtLogin::status()
{
    // The order of the checks decides the answer: a switched-off entry reports requiresApproval
    // even when the program is missing too. Absent keys read as empty text and count as switched
    // on.
    if (!QFileInfo::exists(entryPath()))
        return Status::notRegistered;
    QSettings entry(entryPath(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // Switched off in the desktop's own startup settings: the user has to turn it on there.
    if (entry.value(QStringLiteral("Hidden")).toString() == QLatin1String("true")
        || entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() == QLatin1String("false"))
        return Status::requiresApproval;
    if (!QFileInfo(executable()).isExecutable())
        return Status::notFound;
    return Status::enabled;
}

QString LaunchAtLogin::statusText(Status status)
{
    switch (status) {
    case Status::notRegistered: return localized(QStringLiteral("Chưa đăng ký"));
    case Status::enabled: return localized(QStringLiteral("Đang bật"));
    case Status::requiresApproval:
        return localized(QStringLiteral("Cần bật trong cài đặt ▸ Ứng dụng khởi động cùng phiên"));
    case Status::notFound:
        return localized(QStringLiteral("Không tìm thấy app (hãy chạy bản đã cài trong thư mục cài đặt)"));
    }
    return localized(QStringLiteral("Không xác định"));
}

QString LaunchAtLogin::statusText()
{
    return statusText(status());
}

void LaunchAtLogin::refresh()
{
    // requiresApproval and notFound count as not enabled, although an entry exists.
    const bool enabled = status() == Status::enabled;
    if (std::exchange(m_enabled, enabled) != enabled)
        emit isEnabledChanged(enabled);
}

void LaunchAtLogin::setEnabled(bool enabled)
{
    if (enabled) {
        QDir().mkpath(QFileInfo(entryPath()).absolutePath());
        QSaveFile file(entryPath());
        // The whole file is replaced, so a Hidden or switched-off mark from before is gone after a
        // successful write.
        const QByteArray text = "[Desktop Entry]\nType=Application\nName=Quillbrook\nExec="
            + quotedExec(executable()).toUtf8() + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
        // The chain stops at the first failure, and without a commit an existing entry stays as it
        // was.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            setLastError(file.errorString());
        else
            setLastError(std::nullopt);
    } else {
        QFile file(entryPath());
        // An entry that is already absent counts as success and clears the last error.
        if (file.exists() && !file.remove())
            setLastError(file.errorString());
        else
            setLastError(std::nullopt);
    }
    // Signals by itself when the value changed, and the emit below follows in either case, so one
    // call can signal twice and handlers must accept a repeat.
    refresh();
    // The switch shows the real state again after a failure.
    emit isEnabledChanged(m_enabled);
}

void LaunchAtLogin::setLastError(const std::optional<QString> &error)
{
    if (std::exchange(m_lastError, error) != error)
        emit lastErrorChanged();
}

} // namespace qb

#include "moc_LaunchAtLogin.cpp"
