/*
 * Builds one settings row for a permission in two steps: a pure function decides what the row
 * shows, and the constructor turns that decision into a pill and up to two buttons in the row's
 * trailing area. The state is read once, at construction, and this class has no setter for it.
 */
#include "PermissionRow.h"

#include "Colors.h"
#include "Controls.h"
#include "Loc.h"
#include "StatusPill.h"
#include "ViewAccent.h"

#include <QHBoxLayout>

namespace qb {

// A given status text replaces only the wording; the pill's ok state and the request button follow
// `granted` alone. With granted false and the text "X", the pill reads "X", is not ok, and a
// request is still offered.
PermissionRowState permissionRowState(bool granted, const std::optional<QString> &statusText)
{
    PermissionRowState state;
    state.pillOk = granted;
    state.pillText
        = statusText ? *statusText : localized(granted ? QStringLiteral("Đã cấp") : QStringLiteral("Chưa cấp"));
    state.showsRequest = !granted;
    return state;
}

PermissionRow::PermissionRow(const QString &title, const QString &subtitle, const QString &symbol, bool granted,
                             const std::optional<QString> &statusText, const QString &requestTitle,
                             std::function<void()> onRequest, std::function<void()> onOpenSettings, QWidget *parent)
    : SettingsRow(title, subtitle, symbol, new QWidget, parent)
{
    const PermissionRowState state = permissionRowState(granted, statusText);
    auto *controls = new QHBoxLayout(trailing());
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_pill = new StatusPill(state.pillOk, state.pillText, trailing());
    controls->addWidget(m_pill);
    // Needs both a missing permission and a callback; otherwise requestButton() stays nullptr,
    // which callers must expect.
    if (state.showsRequest && onRequest) {
        m_request = makeProminentButton(requestTitle, accentColor(parent), trailing());
        connect(m_request, &QPushButton::clicked, this, [onRequest] {
            if (onRequest)
                onRequest();
        });
        controls->addWidget(m_request);
    }
    // This return leaves settingsButton() at nullptr and skips everything below, so controls that
    // do not depend on the settings action belong above it.
    if (!onOpenSettings)
        return; // the desktop has no settings for it
    m_settings = makeSymbolButton(QStringLiteral("arrow.up.forward.square"), 13, Colors::secondary(), trailing());
    m_settings->setToolTip(localized(QStringLiteral("Mở cài đặt máy tính")));
    connect(m_settings, &QPushButton::clicked, this, [onOpenSettings] { onOpenSettings(); });
    controls->addWidget(m_settings);
}

} // namespace qb

#include "moc_PermissionRow.cpp"
