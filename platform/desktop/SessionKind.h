#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// The kind of session the program runs in. A Wayland session is one whether Qt draws on Wayland
// itself or, without its Wayland platform, on the session's Xwayland: there the X11 back end
// sees the X11 programs alone, while the file manager, the dialogs and most programs of the
// desktop are Wayland programs out of its reach.
enum class SessionKind {
    x11,
    xwayland, // a Wayland session, Qt on its Xwayland
    wayland, // a Wayland session, Qt on Wayland
    other, // no display server, or another Qt platform
};

// From Qt's platform name and the session's WAYLAND_DISPLAY and XDG_SESSION_TYPE.
SessionKind sessionKindOf(const QString &qtPlatform, const QByteArray &waylandDisplay, const QByteArray &sessionType);
// This program's session (GUI thread, once the application object exists).
SessionKind sessionKind();

// What a feature that reads other programs' windows, keys or pointer reaches in this session,
// for its pane: on Xwayland the X11 programs only; "" where it reaches every program or where
// the feature says itself why it cannot run.
QString desktopReachNote();
// The same, short, for the feature's tile of the General pane, in a session of `kind`: on
// Xwayland the X11 programs only, natively on Wayland that it needs an X11 session.
QString desktopReachTileText(SessionKind kind);

// Whether the program can capture other programs' windows in a session of `kind`: on X11, and
// on Xwayland those of the X11 programs.
bool canCaptureWindows(SessionKind kind);
// What the screen-capture permission says besides granted or not in a session of `kind`: on
// Xwayland that only X11 programs' windows are captured, natively on Wayland and without a
// display server why none is; "" on X11.
QString screenCaptureNote(SessionKind kind);

} // namespace qb
