#include "ProgramActions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

using namespace std::chrono_literals;

namespace qb::soak {

ProgramActions::ProgramActions(SoakUser &user, ThunarActions &thunar)
    : m_user(user)
    , m_thunar(thunar)
{ }

// Letters typed over Thunar's list open the search panel; then moves, follow and reveal.
bool ProgramActions::typeInThunar()
{
    const auto frame = m_thunar.activateThunar();
    if (!frame)
        return false;
    const auto list = m_thunar.thunarList();
    if (!list)
        return false;
    const QList<QRect> before = m_user.programFrames();
    // Into the list, near its foot: on the last rows or below them.
    m_user.clickAt({list->left() + list->width() * 2 / 3, list->bottom() - 12});
    m_user.typeText(m_user.anyOf(QStringList{QStringLiteral("tai"), QStringLiteral("bao cao"), QStringLiteral("anh"),
                                             QStringLiteral("hợp"), QStringLiteral("x_1")}));
    const std::optional<QRect> panel = m_user.programWindowShows(before, 3s);
    panelKeys(panel);
    return panel.has_value();
}

bool ProgramActions::panelFromTray()
{
    const auto icon = m_user.trayIcon();
    if (!icon)
        return false;
    const QList<QRect> before = m_user.programFrames();
    m_user.clickAt(icon->center());
    const std::optional<QRect> panel = m_user.programWindowShows(before, 3s);
    m_user.typeText(m_user.anyOf(
        QStringList{QStringLiteral("pdf"), QStringLiteral("tài liệu"), QStringLiteral("png"), QStringLiteral("sub")}));
    m_user.settle(500ms);
    panelKeys(panel);
    return panel.has_value();
}

// Moves in the panel, perhaps a reveal, then Escape until the panel has gone: in the panel's
// own field the first one clears a typed query and the second closes it.
void ProgramActions::panelKeys(const std::optional<QRect> &panel)
{
    const int moves = 1 + m_user.pick(4);
    for (int i = 0; i < moves; ++i) {
        m_user.keys(
            {m_user.anyOf(QStringList{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Up"),
                                      QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("BackSpace")})});
        m_user.settle(300ms);
    }
    if (m_user.chance(25))
        m_user.keys({QStringLiteral("ctrl+Return")}); // reveal
    m_user.settle(500ms);
    m_user.keys({QStringLiteral("Escape")});
    if (panel && !test::waitUntil([&] { return !m_user.programFrames().contains(*panel); }, 1s))
        m_user.keys({QStringLiteral("Escape")});
}

bool ProgramActions::altTab()
{
    const QList<QRect> before = m_user.programFrames();
    m_user.xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    const int presses = 1 + m_user.pick(3);
    for (int i = 0; i < presses; ++i) {
        m_user.keys({QStringLiteral("Tab")});
        m_user.settle(300ms);
    }
    const bool shown = m_user.programWindowShows(before, 2s).has_value(); // the switcher
    m_user.xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    return shown;
}

// Where the panel shows the window's taskbar button: panels put its place on the window.
std::optional<QRect> ProgramActions::taskbarButton(const QString &window) const
{
    static const QRegularExpression numbers(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const QRegularExpressionMatch match = numbers.match(QString::fromLatin1(
        m_user.session()
            .run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON_GEOMETRY")})
            .output));
    if (!match.hasMatch())
        return std::nullopt;
    const QRect button(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                       match.captured(4).toInt());
    return button.isEmpty() ? std::nullopt : std::optional(button);
}

// The pointer comes to rest on a Thunar window's taskbar button: a preview of Thunar's
// windows shows above it; the pointer may go on onto the preview, then away.
bool ProgramActions::taskbarHover()
{
    if (m_thunar.thunarWindows().isEmpty())
        m_thunar.openThunarWindow();
    const QStringList windows = m_thunar.thunarWindows();
    const auto button = windows.isEmpty() ? std::nullopt : taskbarButton(m_user.anyOf(windows));
    if (!button)
        return false;
    const QList<QRect> before = m_user.programFrames();
    // Slowing down onto it, as a hand does.
    m_user.moveTo(button->center() - QPoint(8, 0));
    m_user.moveBy({{2, 0}, {2, 0}, {2, 0}, {2, 0}}, 30ms);
    const std::optional<QRect> preview = m_user.programWindowShows(before, 5s);
    if (preview && m_user.chance(50)) {
        m_user.moveTo(preview->center());
        m_user.settle(800ms);
    }
    m_user.moveTo({640, 300});
    m_user.settle(500ms);
    return preview.has_value();
}

// A press on a file in Thunar's list, Shift held while it moves: the Donut opens around the
// pointer; the drop lands on one of its segments, or the drag is called off.
bool ProgramActions::shiftDrag()
{
    // The ring of the last drag may still be fading out where this one would open.
    const auto isRing = [](const QRect &frame) { return frame.width() == frame.height(); };
    test::waitUntil(
        [&] {
            const QList<QRect> shown = m_user.programFrames();
            return std::none_of(shown.cbegin(), shown.cend(), isRing);
        },
        3s);
    const QList<QRect> before = m_user.programFrames();
    if (!m_thunar.pressOnThunarFile()) {
        m_user.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        return false;
    }
    m_user.xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
    // Small moves keep motion coming while the program decides, as a hand's would.
    int nudge = 3;
    std::optional<QRect> ring;
    test::waitUntil(
        [&] {
            m_user.moveBy({{nudge = -nudge, 1}});
            ring = m_user.newProgramWindow(before);
            return ring && isRing(*ring);
        },
        5s);
    const bool opened = ring && isRing(*ring);
    if (opened && m_user.chance(70)) {
        const double angle = m_user.pick(360) * M_PI / 180;
        m_user.moveTo(ring->center() + QPoint(int(150 * std::cos(angle)), int(150 * std::sin(angle))));
        m_user.moveBy({{1, 0}, {-1, 0}});
        m_user.settle(500ms);
    } else {
        m_user.keys({QStringLiteral("Escape")});
    }
    m_user.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    m_user.xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    m_user.settle(800ms);
    return opened;
}

// A drag out of Thunar shaken sideways opens a shelf; the file is dropped on it or the drag
// is called off, and the shelf is closed again.
bool ProgramActions::shake()
{
    const QList<QRect> before = m_user.programFrames();
    if (!m_thunar.pressOnThunarFile()) {
        m_user.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        return false;
    }
    // Sideways and back, six runs of 60 points, until a shelf shows; a hand shakes again when
    // nothing came of it.
    std::optional<QRect> shelf;
    for (int round = 0; round < 5 && !shelf; ++round) {
        QList<QPoint> swings;
        for (int run = 0; run < 6; ++run)
            for (int step = 0; step < 4; ++step)
                swings << QPoint(run % 2 ? -15 : 15, 0);
        m_user.moveBy(swings);
        test::waitUntil([&] { return (shelf = m_user.newProgramWindow(before)).has_value(); }, 800ms);
    }
    if (shelf && m_user.chance(50)) {
        m_user.moveTo(shelf->center());
        m_user.moveBy({{1, 0}, {-1, 0}});
        m_user.settle(500ms);
    } else {
        m_user.keys({QStringLiteral("Escape")});
    }
    m_user.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    m_user.settle(600ms);
    if (shelf)
        closeShelves();
    return shelf.has_value();
}

// Each open shelf closed by its close button.
void ProgramActions::closeShelves()
{
    const QStringList names{QStringLiteral("Đóng kệ"), QStringLiteral("Close shelf")};
    for (int i = 0; i < 4; ++i) {
        const auto button = m_user.programElement([&](const AXElementRef &element) {
            return names.contains(axString(element, ax::description).value_or(QString()))
                || names.contains(axString(element, ax::title).value_or(QString()));
        });
        if (!button)
            return;
        m_user.clickAt(button->center());
        m_user.settle(500ms);
    }
}

// An Open or Save dialog of another program, with clicks on Thunar that move it there.
bool ProgramActions::fileDialog()
{
    QStringList arguments{QStringLiteral("--file-selection")};
    if (m_user.chance(50))
        arguments << QStringLiteral("--save");
    const qint64 zenity = m_user.session().start(QStringLiteral("zenity"), arguments);
    const bool shown = test::waitUntil([&] { return m_user.session().hasWindow(zenity); }, 15s);
    m_user.settle(500ms);
    bool clicked = false;
    for (int i = 0; i < 1 + m_user.pick(2); ++i) {
        if (const auto frame = m_thunar.activateThunar()) {
            m_user.clickAt({frame->center().x(), frame->top() + 90});
            clicked = true;
        }
        m_user.settle(900ms);
    }
    m_user.session().end(zenity);
    return shown && clicked;
}

// The merge window: PDFs added through its Open dialog, pages edited, the result saved. It
// took effect when the saved file is there.
bool ProgramActions::mergeWindow()
{
    const QString window = QStringLiteral("Hợp nhất PDF|Merge PDFs");
    const QString dialog = QStringLiteral("Chọn các file PDF|Choose the PDF files|Save");
    // Down reaches the entry third while the drop shelf is on, second while it is off.
    if (!m_user.chooseFromTrayMenu(3, window)) {
        m_user.keys({QStringLiteral("Escape"), QStringLiteral("ctrl+w")});
        if (!m_user.chooseFromTrayMenu(2, window)) {
            m_user.keys({QStringLiteral("Escape"), QStringLiteral("ctrl+w")});
            return false;
        }
    }
    // A window opened from the tray menu may come up behind the one in front: the user
    // brings it forward before using its keys.
    for (const QString &shown :
         m_user.windowsOf({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(m_user.program()), QStringLiteral("--name"), window}))
        m_user.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), shown});
    m_user.settle(800ms);
    const QStringList pdfs
        = QDir(m_user.home() + QStringLiteral("/pdf")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    for (int i = 0; i < 1 + m_user.pick(2) && !pdfs.isEmpty(); ++i) {
        m_user.keys({QStringLiteral("ctrl+o")});
        m_user.settle(1500ms);
        m_user.typeIntoFileDialog(m_user.home() + QStringLiteral("/pdf/") + m_user.anyOf(pdfs), dialog);
        m_user.settle(1500ms);
    }
    // An undo comes with its redo: alone it could take back the files just added.
    const QList<QStringList> edits{{QStringLiteral("ctrl+a")},
                                   {QStringLiteral("ctrl+d")},
                                   {QStringLiteral("ctrl+bracketright")},
                                   {QStringLiteral("ctrl+bracketleft")},
                                   {QStringLiteral("ctrl+z"), QStringLiteral("ctrl+shift+z")}};
    for (int i = 0; i < 2 + m_user.pick(4); ++i) {
        m_user.keys(m_user.anyOf(edits));
        m_user.settle(300ms);
    }
    const QString saved = m_user.home() + QStringLiteral("/gộp/kết quả %1.pdf").arg(++m_merges);
    QDir().mkpath(QFileInfo(saved).absolutePath());
    m_user.keys({QStringLiteral("ctrl+s")});
    m_user.settle(1500ms);
    m_user.typeIntoFileDialog(saved, dialog);
    const bool written = test::waitUntil([&] { return QFileInfo(saved).size() > 0; }, 20s);
    m_user.keys({QStringLiteral("Escape")});
    m_user.settle(300ms);
    m_user.closeProgramWindow(window);
    return written;
}

// Settings toggled on and off, and the language switched.
bool ProgramActions::settings()
{
    // Up from the end: quit, then settings.
    if (!m_user.chooseFromTrayMenu(-2, QStringLiteral("Cài đặt|Settings"))) {
        m_user.keys({QStringLiteral("Escape")});
        return false;
    }
    m_user.settle(1500ms);
    const AXElementRef application = m_user.elements().application(m_user.program(), 3s);
    QList<QRect> boxes;
    axFind(application, [&](const AXElementRef &element) {
        if (axString(element, ax::role) == QLatin1String("AXCheckBox")
            && axBool(element, ax::showing).value_or(false)) {
            const auto position = axPosition(element);
            const auto size = axSize(element);
            if (position && size)
                boxes << QRectF(*position, *size).toRect();
        }
        return false;
    });
    if (!boxes.isEmpty()) {
        const QRect box = m_user.anyOf(boxes);
        m_user.clickAt(box.center());
        m_user.settle(700ms);
        m_user.clickAt(box.center());
    }
    m_user.settle(500ms);
    if (m_user.chance(40)) {
        if (const auto language = m_user.programElementNamed(
                {m_user.anyOf(QStringList{QStringLiteral("Tiếng Việt"), QStringLiteral("English (US)")})}))
            m_user.clickAt(language->center());
        m_user.settle(1s);
    }
    m_user.closeProgramWindow(QStringLiteral("Cài đặt|Settings"));
    return !boxes.isEmpty();
}

} // namespace qb::soak
