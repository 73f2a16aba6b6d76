#pragma once

#include "SettingsRow.h"

#include <functional>

class QPushButton;

namespace qb {

class StatusPill;

// What a permission row shows, without pixels.
struct PermissionRowState {
    QString pillText;
    bool pillOk = false;
    bool showsRequest = false;
};
// The pill says `statusText` verbatim when given, else "Đã cấp"/"Chưa cấp" translated.
PermissionRowState permissionRowState(bool granted, const std::optional<QString> &statusText);

// A row for one system permission: its state as a pill, a request button while it is missing,
// and a button that opens the desktop's settings for it. A missing action shows no button.
class PermissionRow final : public SettingsRow
{
    Q_OBJECT
public:
    PermissionRow(const QString &title, const QString &subtitle, const QString &symbol, bool granted,
                  const std::optional<QString> &statusText, const QString &requestTitle,
                  std::function<void()> onRequest, std::function<void()> onOpenSettings, QWidget *parent = nullptr);
    StatusPill *pill() const { return m_pill; }
    QPushButton *requestButton() const { return m_request; }
    class QPushButton *settingsButton() const { return m_settings; }

private:
    StatusPill *m_pill = nullptr;
    QPushButton *m_request = nullptr;
    QPushButton *m_settings = nullptr;
};

} // namespace qb
