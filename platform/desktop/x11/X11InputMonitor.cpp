#include "X11InputMonitor.h"

#include "Localized.h"
#include "X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

namespace qb {
namespace {

Qt::MouseButton buttonFlag(int button)
{
    switch (button) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    default: return Qt::NoButton;
    }
}

} // namespace

std::unique_ptr<X11InputMonitor> X11InputMonitor::open(std::unique_ptr<X11Display> display, QString *reason)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display->get(), "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display->get(), &major, &minor) != Success) {
        *reason = localized(QStringLiteral("Máy chủ X không có XInput 2 nên không theo dõi được chuột và phím."));
        return nullptr;
    }
    return std::unique_ptr<X11InputMonitor>(new X11InputMonitor(std::move(display), opcode));
}

X11InputMonitor::X11InputMonitor(std::unique_ptr<X11Display> display, int opcode)
    : m_opcode(opcode)
{
    m_thread = std::make_unique<X11EventThread>(
        std::move(display), [this](XEvent &event) { handle(event); }, [this] { flushMotion(); });
}

X11InputMonitor::~X11InputMonitor()
{
    m_thread.reset();
}

DesktopResult<void> X11InputMonitor::start()
{
    if (!m_running.exchange(true))
        m_thread->post([this] { select(true); });
    return {};
}

void X11InputMonitor::stop()
{
    if (m_running.exchange(false))
        m_thread->post([this] { select(false); });
}

void X11InputMonitor::select(bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    X11Display &display = m_thread->display();
    XISelectEvents(display.get(), display.root(), &mask, 1);
    XFlush(display.get());
    m_buttons = query().buttons;
}

InputState X11InputMonitor::query()
{
    X11Display &display = m_thread->display();
    Window root = None;
    Window child = None;
    double rootX = 0;
    double rootY = 0;
    double x = 0;
    double y = 0;
    XIButtonState buttons{};
    XIModifierState modifiers{};
    XIGroupState group{};
    int pointer = 2; // the core pointer, when the client pointer cannot be named
    XIGetClientPointer(display.get(), None, &pointer);
    InputState state;
    if (XIQueryPointer(display.get(), pointer, display.root(), &root, &child, &rootX, &rootY, &x, &y, &buttons,
                       &modifiers, &group)) {
        state.position = QPoint(int(rootX), int(rootY));
        state.modifiers = modifiersFromState(unsigned(modifiers.effective));
        for (int button = 1; button <= 3; ++button)
            if (button < buttons.mask_len * 8 && XIMaskIsSet(buttons.mask, button))
                state.buttons |= buttonFlag(button);
    }
    if (buttons.mask)
        XFree(buttons.mask);
    return state;
}

InputState X11InputMonitor::currentState()
{
    InputState state;
    m_thread->run([&] { state = query(); });
    return state;
}

void X11InputMonitor::handle(XEvent &event)
{
    if (event.type != GenericEvent || event.xcookie.extension != m_opcode || !m_running)
        return;
    Display *display = m_thread->display().get();
    if (!XGetEventData(display, &event.xcookie))
        return;
    const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
    const int type = event.xcookie.evtype;
    const int detail = raw->detail;
    XFreeEventData(display, &event.xcookie);
    if (type == XI_RawMotion) {
        m_motionPending = true; // one event per batch, where the pointer ended up
        return;
    }
    flushMotion();
    InputEvent input;
    const InputState state = query();
    input.position = state.position;
    input.modifiers = state.modifiers;
    switch (type) {
    case XI_RawButtonPress:
    case XI_RawButtonRelease:
        input.type = type == XI_RawButtonPress ? InputEvent::Type::buttonPress : InputEvent::Type::buttonRelease;
        input.button = detail;
        m_buttons.setFlag(buttonFlag(detail), type == XI_RawButtonPress);
        break;
    case XI_RawKeyPress:
    case XI_RawKeyRelease:
        input.type = type == XI_RawKeyPress ? InputEvent::Type::keyPress : InputEvent::Type::keyRelease;
        input.key = keyForKeysym(XkbKeycodeToKeysym(display, KeyCode(detail), 0, 0));
        break;
    default: return;
    }
    input.buttons = m_buttons;
    deliver(input);
}

void X11InputMonitor::flushMotion()
{
    if (!m_motionPending)
        return;
    m_motionPending = false;
    const InputState state = query();
    deliver({InputEvent::Type::motion, 0, Qt::Key(0), state.position, state.modifiers, m_buttons});
}

void X11InputMonitor::deliver(InputEvent event)
{
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (m_running)
                emit inputEvent(event);
        },
        Qt::QueuedConnection);
}

} // namespace qb
