#pragma once

#include "SettingsPane.h"

#include <QObject>
#include <QPointer>
#include <optional>

#include <QWidget>

namespace qb {

class SettingsRootView;

// The one settings window: opened on a pane, raised instead of duplicated, and released with
// all its content when the user closes it.
class SettingsWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindowController)
public:
    static SettingsWindowController &shared();
    explicit SettingsWindowController(QObject *parent = nullptr);
    ~SettingsWindowController() override;

    void show(std::optional<SettingsPane> pane = std::nullopt);
    QWidget *window() const { return m_window; }
    SettingsRootView *rootView() const;

signals:
    void windowReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeWindow();
    void releaseWindow();

    QPointer<QWidget> m_window;
};

} // namespace qb
