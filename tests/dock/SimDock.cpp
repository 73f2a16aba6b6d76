/*
 * Installs simulated windows, input, keyboard, interface trees and file manager as the desktop's
 * services for as long as a SimDock lives, then feeds them windows and input events.
 * RecordingPanel logs the calls made to it and reports shown or hidden only when its visibility
 * changes.
 */
#include "SimDock.h"

#include "DesktopServices.h"
#include "FileManagerBridge.h"

namespace qb::test {

SimDock::SimDock()
    : store(environment.path(QStringLiteral("settings/defaults.plist")))
    , settings(store)
{
    windows.setZones({kPanel});
    DesktopServices services{&windows, &windows, &windows, &input};
    services.switcher = &keyboard;
    installDesktopServices(services);
    setDesktopElements(&elements);
    setFileManagerBridge(&fileManager);
}

// The services hold pointers to this object's members, so they are unset here, before those
// members are destroyed.
SimDock::~SimDock()
{
    setFileManagerBridge(nullptr);
    setDesktopElements(nullptr);
    resetDesktopServices();
}

DesktopWindow SimDock::open(DesktopWindowId id, qint64 pid, const QString &program, const QString &title,
                            const QRect &button, bool minimized)
{
    const DesktopWindow window{id, pid, program, title, QRect(40 * int(id), 40, 400, 300), minimized};
    QImage content(400, 300, QImage::Format_RGB32);
    // The hue follows the id: 11 gives 440 % 360 = 80. Ids nine apart share a colour.
    content.fill(QColor::fromHsv(int(id * 40) % 360, 200, 200));
    windows.open(window, content);
    if (!button.isNull())
        windows.setTaskbarButton(id, button);
    return window;
}

void SimDock::move(QPoint point)
{
    InputEvent event;
    event.type = InputEvent::Type::motion;
    event.position = point;
    input.send(event);
}

void SimDock::holdAlt(bool held)
{
    InputEvent event;
    event.type = held ? InputEvent::Type::keyPress : InputEvent::Type::keyRelease;
    event.key = Qt::Key_Alt;
    // Keeps the pointer where it was, so pressing Alt doesn't also move it.
    event.position = input.currentState().position;
    event.modifiers = held ? Qt::AltModifier : Qt::NoModifier;
    input.send(event);
}

void RecordingPanel::show(const DockItemInfo &shownItem, const WindowRecords &shownWindows)
{
    calls << QStringLiteral("show");
    item = shownItem;
    windows = shownWindows;
    const bool wasShown = m_frame.has_value();
    m_frame = frameWhenShown;
    if (!wasShown && onShown)
        onShown();
}

void RecordingPanel::hide()
{
    calls << QStringLiteral("hide");
    // A hide while nothing shows is still logged, but leaves `windows` alone and skips onHidden.
    if (!std::exchange(m_frame, std::nullopt))
        return;
    windows.clear();
    if (onHidden)
        onHidden();
}

void RecordingPanel::teardown()
{
    hide();
    // Renames the "hide" entry just logged, so a teardown leaves one entry.
    calls.last() = QStringLiteral("teardown");
}

} // namespace qb::test
