#pragma once

#include <QString>
#include <optional>

namespace qb {

// One preview plug-in found in the program's plug-in folder, with the state shown in its pill.
struct ExtInfo {
    QString id; // the plug-in's identifier
    QString name;
    QString version;
    QString state;
    bool enabled = false;
    QString executable; // the plug-in's program: the folder's name without ".appex", inside it

    // Reads `<plugin>/Info.json`; nothing without one or without an identifier. The state starts
    // as "Đang kiểm tra…".
    static std::optional<ExtInfo> fromPlugIn(const QString &pluginPath);
};

} // namespace qb
