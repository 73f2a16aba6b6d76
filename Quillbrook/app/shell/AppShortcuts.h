#pragma once

#include <QObject>
#include <functional>

namespace qb {

// The program's own keys, wherever one of its windows has the focus: Ctrl+Q quits, Ctrl+,
// opens the settings window, Ctrl+W closes the window in front. Installed on the application
// as an event filter, since the program has no main window whose menu could own them.
class AppShortcuts final : public QObject
{
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> quit;
        std::function<void()> openSettings;
        std::function<void()> closeFrontWindow;
    };

    explicit AppShortcuts(Actions actions, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Actions m_actions;
};

} // namespace qb
