#pragma once

#include <QObject>
#include <optional>

namespace qb {

// Starting the program when the user logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/quillbrook.desktop). The entry is the only record of it.
class LaunchAtLogin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchAtLogin)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
public:
    // The registration's state, read from the entry each time it is asked.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    static LaunchAtLogin &shared();
    explicit LaunchAtLogin(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    std::optional<QString> lastError() const { return m_lastError; }

    void refresh();
    void setEnabled(bool enabled);

    static Status status();
    // The state in words, in the interface language.
    static QString statusText();
    static QString statusText(Status status);
    static QString entryPath();
    // The program the entry starts; the running executable unless a test sets another.
    static void setExecutable(const QString &path);
    static QString executable();

signals:
    void isEnabledChanged(bool enabled);
    void lastErrorChanged();

private:
    void setLastError(const std::optional<QString> &error);
    bool m_enabled = false;
    std::optional<QString> m_lastError;
};

} // namespace qb
