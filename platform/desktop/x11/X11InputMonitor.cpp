#include "X11InputMonitor.h"

#include "HandedOffCall.h"
#include "Localized.h"
#include "X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>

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

// The step of a relative motion along x and y (axes 0 and 1), after acceleration.
QPointF rawStep(const XIRawEvent &raw)
{
    QPointF step;
    const double *value = raw.valuators.values;
    for (int axis = 0; axis < raw.valuators.mask_len * 8 && axis < 2; ++axis) {
        if (XIMaskIsSet(raw.valuators.mask, axis))
            (axis == 0 ? step.rx() : step.ry()) = *value++;
    }
    return step;
}

} // namespace

QList<QPoint> X11InputMonitor::trail(QPoint end, const QList<QPointF> &steps)
{
    QList<QPoint> points;
    QPointF at = end;
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        if (points.isEmpty() || points.last() != at.toPoint())
            points.append(at.toPoint());
        at -= steps[i];
    }
    std::reverse(points.begin(), points.end());
    return points;
}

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
        QStringLiteral("x11.input"), std::move(display), [this](XEvent &event) { handle(event); },
        [this] { flushMotion(true); });
}

X11InputMonitor::~X11InputMonitor()
{
    m_thread->stop();
}

DesktopResult<void> X11InputMonitor::start()
{
    if (!m_running.exchange(true)) {
        ++m_run;
        m_thread->post([this] { select(true); });
    }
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
    m_steps.clear();
    m_motionPending = false;
    const InputState state = query();
    m_buttons = state.buttons;
    m_lastPosition = state.position;
    followHeldButton(on);
}

// Motion that comes as absolute positions through XTest (remote-desktop servers, some tablet
// and touch drivers) or as pointer warps makes no raw event, so while the left button is held,
// when a drag and its gestures may be under way, the pointer is also asked where it is.
void X11InputMonitor::followHeldButton(bool listening)
{
    if (!listening || !m_buttons.testFlag(Qt::LeftButton)) {
        m_thread->setPeriodic({}, {});
        return;
    }
    m_thread->setPeriodic(kHeldSampleInterval, [this] {
        if (m_motionPending || !m_running)
            return;
        const InputState state = query();
        // Raw motions that came before the answer wait in the queue now: the pointer is already
        // past them, and reporting it first would step back to them next, which reads as a turn
        // of the hand. They are reported in order, ending where the pointer is.
        if (state.position == m_lastPosition || XEventsQueued(m_thread->display().get(), QueuedAlready) > 0)
            return;
        m_lastPosition = state.position;
        deliver({InputEvent::Type::motion, 0, Qt::Key(0), state.position, state.modifiers, m_buttons});
    });
}

bool X11InputMonitor::isRelative(int device)
{
    const auto known = m_relativeDevices.constFind(device);
    if (known != m_relativeDevices.cend())
        return *known;
    bool relative = false;
    int count = 0;
    X11ErrorTrap trap(m_thread->display().get()); // the device may have gone already
    if (XIDeviceInfo *info = XIQueryDevice(m_thread->display().get(), device, &count)) {
        for (int i = 0; i < info->num_classes; ++i) {
            const auto *valuator = reinterpret_cast<const XIValuatorClassInfo *>(info->classes[i]);
            if (valuator->type == XIValuatorClass && valuator->number == 0)
                relative = valuator->mode == XIModeRelative;
        }
        XIFreeDeviceInfo(info);
    }
    m_relativeDevices.insert(device, relative);
    return relative;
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
    const int device = raw->sourceid;
    const QPointF step = type == XI_RawMotion ? rawStep(*raw) : QPointF();
    XFreeEventData(display, &event.xcookie);
    if (type == XI_RawMotion) {
        m_motionPending = true; // reported when the batch ends
        if (isRelative(device))
            m_steps.append(step);
        return;
    }
    flushMotion(false); // the motions before this event are reported before it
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
        m_lastPosition = state.position;
        if (detail == 1)
            followHeldButton(true);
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

void X11InputMonitor::flushMotion(bool mayWait)
{
    if (!m_motionPending)
        return;
    const InputState state = query();
    // The answer came after every event the server had sent by then: when some of them wait in
    // the queue, the pointer may already have moved on by steps not handled yet, and tracing
    // back from it would misplace this batch. The next batch ends with a fresh answer.
    if (mayWait && !m_steps.isEmpty() && m_steps.size() < kMaxHeldSteps
        && XEventsQueued(m_thread->display().get(), QueuedAlready) > 0)
        return;
    m_motionPending = false;
    const QList<QPoint> points = m_steps.isEmpty() ? QList<QPoint>{state.position} : trail(state.position, m_steps);
    m_steps.clear();
    for (const QPoint &point : points)
        deliver({InputEvent::Type::motion, 0, Qt::Key(0), point, state.modifiers, m_buttons});
    m_lastPosition = state.position;
}

void X11InputMonitor::deliver(InputEvent event)
{
    // An event still on its way when listening stopped is dropped, also once listening starts
    // again: a new listener never hears the input of before.
    const quint64 run = m_run;
    QMetaObject::invokeMethod(
        this,
        HandedOffCall([this, event, run] {
            if (m_running && m_run == run)
                emit inputEvent(event);
        }),
        Qt::QueuedConnection);
}

} // namespace qb

#include "moc_X11InputMonitor.cpp"
