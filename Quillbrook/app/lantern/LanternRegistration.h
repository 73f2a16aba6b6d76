#pragma once

#include "ExtInfo.h"

#include <QString>
#include <optional>

namespace qb {

// Whether the desktop reaches the preview plug-in: not registered; registered but off (a piece
// is missing, or it names another copy of the program); on.
enum class RegistrationState { notRegistered, off, on };

// Makes the preview reachable from the desktop, and undoes it: a desktop entry that claims no file
// type (so it is never any type's opener), a custom action in Thunar's actions file (merged with the
// user's own actions; only ours is ever removed) and a script in Nautilus's scripts folder.
// What was written is remembered in a registration file of ours.
namespace LanternRegistration {

inline constexpr char kActionId[] = "quillbrook-lanternglass";

QString desktopEntryPath(); // $XDG_DATA_HOME/applications/quillbrook-lanternglass.desktop
QString thunarActionsPath(); // $XDG_CONFIG_HOME/Thunar/uca.xml
QString nautilusScriptsFolder(); // $XDG_DATA_HOME/nautilus/scripts
QString recordPath(); // $XDG_CONFIG_HOME/quillbrook/lanternglass-registration.json

RegistrationState state(const ExtInfo &ext);
// Writes every piece for `ext`'s program, replacing an earlier registration. The failure's
// text, or nothing.
std::optional<QString> install(const ExtInfo &ext);
// Removes what install wrote (our Thunar action only). The failure's text, or nothing.
std::optional<QString> remove();

// Whether the desktop's type cache beside our entry still names it (an earlier registration
// listed types): only then does the cache need rebuilding.
bool desktopDatabaseNamesEntry();

// Texts of the pieces, for the files above.
QString desktopEntryText(const QString &executable);
// Thunar's actions file with our action added (an earlier one of ours replaced) or, without an
// executable, removed; nothing when the existing file is not an actions file we can read.
std::optional<QByteArray> mergedThunarActions(const QByteArray &existing, const std::optional<QString> &executable);
// The command-line quoting of the desktop entry's Exec key and of a shell.
QString desktopExecQuoted(const QString &path);
QString shellQuoted(const QString &path);

} // namespace LanternRegistration
} // namespace qb
