#pragma once

#include "ActivationWatcher.h"
#include "ClickGate.h"
#include "CompositorWatcher.h"
#include "DockPanel.h"
#include "DragProbe.h"
#include "InputMonitor.h"
#include "KeyInterceptor.h"
#include "SwitcherTrigger.h"
#include "WindowCapture.h"
#include "WindowList.h"

#include <QString>
#include <functional>

namespace qb {

// Every desktop service, each answering that it cannot run for one reason: the session has no
// display, is a Wayland one, or no back end is installed. Calls fail with that reason; lists are
// empty.
class UnavailableDesktop final : public WindowList,
                                 public WindowCapture,
                                 public DockPanel,
                                 public DragProbe,
                                 public KeyInterceptor,
                                 public ClickGate
{
public:
    explicit UnavailableDesktop(QString reason);
    // A reason made each time it is asked for, so it reads in the interface language of that moment.
    explicit UnavailableDesktop(std::function<QString()> reason);
    ~UnavailableDesktop() override;

    // The services as the registry takes them, all this one object.
    struct DesktopServices services();
    QString reason() const { return m_reason(); }

    DesktopAvailability availability() const override;
    QList<DesktopWindow> windows() override { return {}; }
    DesktopWindowId activeWindow() override { return 0; }
    DesktopResult<void> activate(DesktopWindowId) override { return error(); }
    DesktopResult<void> minimize(DesktopWindowId) override { return error(); }
    DesktopResult<void> close(DesktopWindowId) override { return error(); }
    std::optional<QImage> capture(DesktopWindowId, int) override { return std::nullopt; }
    QList<QRect> zones() override { return {}; }
    std::optional<TaskbarButton> buttonAt(QPoint) override { return std::nullopt; }
    quint64 changeCount() override { return 0; }
    bool dragInProgress() override { return false; }
    QList<QUrl> fileUrls() override { return {}; }
    DesktopResult<void> intercept(DesktopWindowId, const QList<KeyChord> &, KeyInterceptor::Decide) override
    {
        return error();
    }
    DesktopWindowId interceptedWindow() const override { return 0; }
    DesktopResult<void> gate(const QList<DesktopWindowId> &, ClickGate::Decide) override { return error(); }
    QList<DesktopWindowId> gatedWindows() const override { return {}; }
    // KeyInterceptor and ClickGate both release.
    void release() override { }

    InputMonitor &input() { return m_input; }
    SwitcherTrigger &switcher() { return m_switcher; }

    // The reasons the program gives, ready to show.
    static QString noBackEndReason();
    static QString waylandReason();
    static QString noDisplayReason(const QString &display);
    static QString otherPlatformReason(const QString &platform);

private:
    DesktopError error() const { return {m_reason()}; }

    class Input final : public InputMonitor
    {
    public:
        explicit Input(const UnavailableDesktop &owner)
            : m_owner(owner)
        { }
        DesktopAvailability availability() const override { return m_owner.availability(); }
        DesktopResult<void> start() override { return m_owner.error(); }
        void stop() override { }
        bool isRunning() const override { return false; }
        InputState currentState() override { return {}; }

    private:
        const UnavailableDesktop &m_owner;
    };
    class Switcher final : public SwitcherTrigger
    {
    public:
        explicit Switcher(const UnavailableDesktop &owner)
            : m_owner(owner)
        { }
        DesktopAvailability availability() const override { return m_owner.availability(); }
        DesktopResult<void> start(const KeyChord &) override { return m_owner.error(); }
        void stop() override { }
        bool isRunning() const override { return false; }

    private:
        const UnavailableDesktop &m_owner;
    };

    class Activation final : public ActivationWatcher
    {
    public:
        explicit Activation(const UnavailableDesktop &owner)
            : m_owner(owner)
        { }
        DesktopAvailability availability() const override { return m_owner.availability(); }
        DesktopResult<void> start() override { return m_owner.error(); }
        void stop() override { }
        bool isRunning() const override { return false; }

    private:
        const UnavailableDesktop &m_owner;
    };

    // Where nothing watches (Wayland, where every session composites, or a platform drawing
    // off screen), windows draw as they would over a compositor.
    class Compositor final : public CompositorWatcher
    {
    public:
        explicit Compositor(const UnavailableDesktop &owner)
            : CompositorWatcher(true)
            , m_owner(owner)
        { }
        DesktopAvailability availability() const override { return m_owner.availability(); }

    private:
        const UnavailableDesktop &m_owner;
    };

    std::function<QString()> m_reason;
    Input m_input{*this};
    Switcher m_switcher{*this};
    Activation m_activation{*this};
    Compositor m_compositor{*this};
};

} // namespace qb
