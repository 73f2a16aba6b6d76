#pragma once

#include <QObject>

namespace qb {

class AppDelegate;

// Watches every menu of the program (the tray menu and every context menu) open and close,
// and tells the frame, which keeps periodic work away from an open menu.
class MenuTrackingFilter final : public QObject
{
    Q_OBJECT
public:
    explicit MenuTrackingFilter(AppDelegate &delegate, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppDelegate &m_delegate;
};

} // namespace qb
