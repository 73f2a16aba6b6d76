/*
 * Follows and sets the session's accessibility switch over D-Bus and keeps a login entry in step
 * with it. The state comes from a blocking read, from a successful write or from the bus's change
 * signal, and all three end in apply, the one place that stores it and announces changes. The
 * autostart file is touched only after the bus has accepted a new state or reported one.
 */
#include "AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace qb {
namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kEnabled = QStringLiteral("IsEnabled");
// The launcher answers at once when it runs; a hung one must not hang the settings window.
constexpr int kCallTimeoutMs = 500;

// No value means the bus gave no usable reply within the time-out, which reload treats as
// unreachable; false means it answered that the switch is off.
std::optional<bool> readEnabled()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kStatus << kEnabled;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool writeAutostartEntry()
{
    // QSaveFile does not create missing folders, and a new account may have no autostart folder
    // yet.
    QDir().mkpath(QFileInfo(AccessibilityBus::autostartEntryPath()).absolutePath());
    QSaveFile file(AccessibilityBus::autostartEntryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillbrook accessibility\n"
               "Comment=Lets Quillbrook read other programs' windows\n"
               "Exec=dbus-send --session --type=method_call --dest=org.a11y.Bus /org/a11y/bus "
               "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled "
               "variant:boolean:true\n"
               "NoDisplay=true\n"
               "X-GNOME-Autostart-Phase=Initialization\n");
    // The text goes to a temporary file that replaces the entry only here, so a half-written entry
    // is never left in place. An earlier write error makes this return false.
    return file.commit();
}

} // namespace

AccessibilityBus::AccessibilityBus(QObject *parent)
    : QObject(parent)
{
    // Subscribing comes before the first read, so a change between the two is not lost.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    reload();
}

QString AccessibilityBus::autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/quillbrook-accessibility.desktop");
}

void AccessibilityBus::reload()
{
    const std::optional<bool> enabled = readEnabled();
    apply(enabled.has_value(), enabled.value_or(false));
}

bool AccessibilityBus::setEnabled(bool enabled)
{
    QDBusMessage set = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Set"));
    // The property interface's Set takes its value as a D-Bus variant, hence the wrapping; a bare
    // bool would give the call another signature.
    set << kStatus << kEnabled << QVariant::fromValue(QDBusVariant(enabled));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // A missing entry counts as removed, since QFile::remove would report failure for it. False
    // from here on means the switch did change but the entry could not be brought in line.
    const bool entryDone = enabled ? writeAutostartEntry()
                                   : (!QFile::exists(autostartEntryPath()) || QFile::remove(autostartEntryPath()));
    apply(true, enabled);
    return entryDone;
}

void AccessibilityBus::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                         const QStringList &invalidated)
{
    if (interface != kStatus)
        return;
    // A change signal either carries the new value or only names the property as invalidated; in
    // the second case the value has to be read again.
    if (changed.contains(kEnabled)) {
        const bool enabled = changed.value(kEnabled).toBool();
        // Switched off elsewhere (the desktop's settings): it should not come back at next login.
        if (isEnabled() && !enabled && QFile::exists(autostartEntryPath()))
            QFile::remove(autostartEntryPath());
        // Has to follow the test above, which compares with the state before this signal. After
        // our own setEnabled the state already matches, so nothing is announced twice.
        apply(true, enabled);
    } else if (invalidated.contains(kEnabled))
        reload();
}

// Compares the combined state, not the two fields: a bus that becomes reachable while switched off
// goes from false to false and emits nothing. Both fields are stored before the signal, so
// receivers read the new state.
void AccessibilityBus::apply(bool reachable, bool enabled)
{
    const bool before = isEnabled();
    m_reachable = reachable;
    m_enabled = enabled;
    if (before != isEnabled())
        Q_EMIT enabledChanged(isEnabled());
}

} // namespace qb

#include "moc_AccessibilityBus.cpp"
