#pragma once

#include <QObject>
#include <memory>

namespace qb {

class AppDelegate;
class AppFeatures;
class AppShortcuts;
class MenuTrackingFilter;
class QtOwnTexts;
class QuitSignals;
class SingleInstance;

// The program as a whole: its frame, its features and the single-instance hand-off.
// main() runs it; the smoke test starts it in process.
class QuillbrookApp final : public QObject
{
    Q_OBJECT
public:
    QuillbrookApp();
    ~QuillbrookApp() override;

    // Sets the application's names and behaviour; call right after creating QApplication.
    static void configureApplication();
    // False when another running program took over this start, or refused it because it runs
    // on another display (exit at once).
    bool start();
    AppDelegate &delegate() const { return *m_delegate; }
    AppFeatures &features() const { return *m_features; }

private:
    std::unique_ptr<QtOwnTexts> m_qtTexts; // first: every window made later reads Qt's texts through it
    void offerWindowWithoutTray();

    std::unique_ptr<AppFeatures> m_features;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuTrackingFilter> m_menuFilter;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QuitSignals> m_quitSignals;
    std::unique_ptr<AppShortcuts> m_shortcuts;
};

} // namespace qb
