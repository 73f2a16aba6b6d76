#pragma once

#include "ExtInfo.h"
#include "LanternRegistration.h"
#include "MainThreadInbox.h"
#include "Scheduler.h"

#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace qb {

// What the Lantern pane shows and does: the preview plug-ins in the program's plug-in folder
// with their registration state, registering them with the file managers and removing them
// again, refreshing the registration, and a test preview of a chosen path.
class LanternSettingsModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr Seconds kRefreshDelay = 1s;
    // Starts the plug-in's program with a path; the system's reason when it cannot start.
    using Launcher = std::function<std::optional<QString>(const QString &program, const QStringList &arguments)>;

    explicit LanternSettingsModel(QObject *parent = nullptr);

    QList<ExtInfo> extensions() const { return m_extensions; }
    std::optional<QString> message() const { return m_message; }
    bool checking() const { return m_checking; }
    bool isRegistered() const;

    // Lists the plug-ins again (each back to "Đang kiểm tra…") and reads their state off the
    // GUI thread; the answers come back in one step.
    void refreshStatus();
    // Registers every listed plug-in, or removes the registration.
    void setRegistered(bool on);
    // Writes the registration again and has the desktop re-read its entries, then checks the
    // state again kRefreshDelay later.
    void resetRegistration();
    // Opens the preview of `path` in the plug-in's own window.
    void testPreview(const QString &path);

    // For tests: what starts the plug-in, and what refreshes the desktop's entry cache.
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

signals:
    void changed();

private:
    void applyStatus(const QList<QPair<QString, RegistrationState>> &records);
    void setMessage(const std::optional<QString> &message);

    QList<ExtInfo> m_extensions;
    std::optional<QString> m_message;
    bool m_checking = false;
    Launcher m_launcher;
    ScheduledTask m_refresh;
    MainThreadInbox m_inbox;
};

// The state's text and pill: "Chưa đăng ký", "Đang tắt" or "Đang bật".
QString registrationStateText(RegistrationState state);

} // namespace qb
