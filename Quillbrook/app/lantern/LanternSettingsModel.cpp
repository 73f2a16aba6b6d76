/*
 * Keeps the pane's list of plug-ins in step with the registration on disk. refreshStatus lists
 * them at once, then has each one checked in the background and the answers posted back to
 * applyStatus. setRegistered and resetRegistration change the files through LanternRegistration on
 * the calling thread, set a message, queue the type cache refresh and start a new check, at once
 * or after kRefreshDelay. Views get everything through changed, which carries no data, so they
 * read the model again.
 */
#include "LanternSettingsModel.h"

#include "BundleInfo.h"
#include "LanternRegistration.h"
#include "Loc.h"
#include "ProcessRunner.h"
#include "Runtime.h"
#include "WorkerPool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>

namespace qb {
namespace {

std::optional<QString> startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Output goes to the null device so that the started program, which outlives this QProcess
    // object, does not write into our own streams.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached())
        return std::nullopt;
    return process.errorString();
}

// Thunar reads its custom actions when it starts and never again: a Thunar running in this
// session (it owns its name on the session bus, also as a daemon) shows an action written now
// only after it restarts.
bool thunarRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // A session without a bus counts as Thunar not running, which only drops the restart hint.
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.xfce.Thunar")).value();
}

QString restartThunarText()
{
    return localized(QStringLiteral(
        "Thunar đang chạy chỉ thấy mục “Xem trước bằng Lanternglass” sau khi khởi động lại: đóng mọi cửa sổ Thunar (hoặc chạy “thunar -q”) rồi mở lại."));
}

// Rebuilds the desktop's type cache beside our entry when an earlier registration, which listed
// types, left the entry named in it; otherwise the cache is left exactly as it is.
void refreshDesktopDatabase()
{
    const QString tool = QStringLiteral("/usr/bin/update-desktop-database");
    if (!QFileInfo(tool).isExecutable() || !LanternRegistration::desktopDatabaseNamesEntry())
        return;
    ProcessRequest request;
    request.program = tool;
    request.arguments = {QFileInfo(LanternRegistration::desktopEntryPath()).absolutePath()};
    request.output = ProcessOutput::discard;
    request.timeout = std::chrono::seconds(10);
    runProcess(request);
}

} // namespace

QString registrationStateText(RegistrationState state)
{
    switch (state) {
    case RegistrationState::notRegistered: return localized(QStringLiteral("Chưa đăng ký"));
    case RegistrationState::off: return localized(QStringLiteral("Đang tắt"));
    case RegistrationState::on: return localized(QStringLiteral("Đang bật"));
    }
    // Reached only by a value outside the enum. Without a default case the compiler can warn when
    // a new state has no text.
    return {};
}

LanternSettingsModel::LanternSettingsModel(QObject *parent)
    : QObject(parent)
    , m_launcher(startDetached)
{ }

bool LanternSettingsModel::isRegistered() const
{
    // Also false while a check is under way: refreshStatus rebuilds the list with enabled off, and
    // applyStatus sets it again.
    return std::any_of(m_extensions.cbegin(), m_extensions.cend(), [](const ExtInfo &ext) { return ext.enabled; });
}

void LanternSettingsModel::refreshStatus()
{
    QList<ExtInfo> extensions;
    for (const QString &plugIn : builtInPlugInURLs()) {
        if (std::optional<ExtInfo> ext = ExtInfo::fromPlugIn(plugIn))
            extensions.append(*ext);
    }
    m_extensions = extensions;
    if (extensions.isEmpty()) {
        emit changed();
        return;
    }
    m_checking = true;
    emit changed();
    // The worker uses its own copy of the list and hands its answers to sender, so it never
    // touches m_extensions while the pane may be reading it.
    runInBackground([extensions, sender = m_inbox.sender(), this] {
        QList<QPair<QString, RegistrationState>> records;
        for (const ExtInfo &ext : extensions)
            records.append({ext.id, LanternRegistration::state(ext)});
        sender.post([this, records] { applyStatus(records); });
    });
}

void LanternSettingsModel::applyStatus(const QList<QPair<QString, RegistrationState>> &records)
{
    for (ExtInfo &ext : m_extensions) {
        for (const auto &record : records) {
            // Matched by identifier rather than position, since the list may have been rebuilt
            // while the check ran; an answer with no match is dropped.
            if (record.first == ext.id) {
                ext.state = registrationStateText(record.second);
                ext.enabled = record.second == RegistrationState::on;
            }
        }
    }
    m_checking = false;
    emit changed();
}

void LanternSettingsModel::setRegistered(bool on)
{
    std::optional<QString> error;
    if (!on) {
        error = LanternRegistration::remove();
    } else {
        for (const ExtInfo &ext : m_extensions) {
            // install returns nothing on success, so the first text returned ends the loop and
            // becomes the message.
            if ((error = LanternRegistration::install(ext)))
                break;
        }
    }
    // An error outranks the Thunar hint, and a success that needs no hint clears an older message.
    if (error)
        setMessage(localizedFormat(QStringLiteral("Lỗi: %@"), {*error}));
    else if (on && thunarRuns())
        setMessage(restartThunarText());
    else
        setMessage(std::nullopt);
    runInBackground(refreshDesktopDatabase);
    // Runs after a failure too, so the pane shows what is really on disk rather than what was
    // asked for.
    refreshStatus();
}

void LanternSettingsModel::resetRegistration()
{
    std::optional<QString> error;
    // A registration that is off is written again as well, which restores its missing pieces; a
    // refresh does not register a plug-in that was not registered.
    if (LanternRegistration::state(m_extensions.value(0)) != RegistrationState::notRegistered) {
        for (const ExtInfo &ext : m_extensions) {
            if ((error = LanternRegistration::install(ext)))
                break;
        }
    }
    runInBackground(refreshDesktopDatabase);
    if (error)
        setMessage(localizedFormat(QStringLiteral("Lỗi: %@"), {*error}));
    else if (thunarRuns())
        setMessage(localized(QStringLiteral("Đã làm mới Lanternglass.")) + QLatin1Char(' ') + restartThunarText());
    else
        setMessage(localized(QStringLiteral("Đã làm mới Lanternglass. Hãy thử lại trong trình quản lý file.")));
    // Until this fires the list keeps the states of the last check, next to the message set above.
    m_refresh.start(scheduler(), kRefreshDelay, this, [this] { refreshStatus(); });
}

void LanternSettingsModel::testPreview(const QString &path)
{
    if (path.isEmpty() || m_extensions.isEmpty())
        return;
    // Just the first plug-in is used. A successful start leaves the current message as it is.
    if (const std::optional<QString> error = m_launcher(m_extensions.first().executable, {path}))
        setMessage(localizedFormat(QStringLiteral("Lỗi: %@"), {*error}));
}

void LanternSettingsModel::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    emit changed();
}

} // namespace qb

#include "moc_LanternSettingsModel.cpp"
