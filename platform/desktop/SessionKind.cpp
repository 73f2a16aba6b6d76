/*
 * Classifies the session from Qt's platform name and two environment variables, then turns that
 * kind into what window features can reach and the text shown for them. sessionKind() reads the
 * live values and passes them to sessionKindOf(), which depends on its arguments alone.
 * desktopReachNote() looks up the session itself; the functions after it take the kind from their
 * caller.
 */
#include "SessionKind.h"

#include "Localized.h"

#include <QGuiApplication>

namespace qb {

SessionKind sessionKindOf(const QString &qtPlatform, const QByteArray &waylandDisplay, const QByteArray &sessionType)
{
    // A prefix match, so that "wayland-egl" counts too.
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return SessionKind::wayland;
    if (qtPlatform != QLatin1String("xcb"))
        return SessionKind::other;
    // Either variable is enough: "xcb" with WAYLAND_DISPLAY "wayland-0" gives xwayland even when
    // XDG_SESSION_TYPE is unset.
    return !waylandDisplay.isEmpty() || sessionType == "wayland" ? SessionKind::xwayland : SessionKind::x11;
}

SessionKind sessionKind()
{
    return sessionKindOf(QGuiApplication::platformName(), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
}

QString desktopReachNote()
{
    if (sessionKind() != SessionKind::xwayland)
        return {};
    return localized(QStringLiteral(
        "Chỉ làm việc với chương trình X11: trình quản lý file của phiên này là chương trình Wayland, chương trình không thấy được cửa sổ, chuột và phím của nó."));
}

QString desktopReachTileText(SessionKind kind)
{
    switch (kind) {
    case SessionKind::xwayland: return localized(QStringLiteral("Chỉ với chương trình X11"));
    case SessionKind::wayland: return localized(QStringLiteral("Cần phiên X11"));
    default: return {};
    }
}

bool canCaptureWindows(SessionKind kind)
{
    return kind == SessionKind::x11 || kind == SessionKind::xwayland;
}

QString screenCaptureNote(SessionKind kind)
{
    switch (kind) {
    case SessionKind::x11: return {};
    case SessionKind::xwayland: return localized(QStringLiteral("Chỉ chụp được cửa sổ của chương trình X11"));
    case SessionKind::wayland: return localized(QStringLiteral("Wayland không cho chụp cửa sổ của chương trình khác"));
    case SessionKind::other: break;
    }
    // Reached for `other` alone, since the remaining kinds return inside the switch.
    return localized(QStringLiteral("Không có phiên X11"));
}

} // namespace qb
