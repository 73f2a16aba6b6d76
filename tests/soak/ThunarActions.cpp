#include "ThunarActions.h"

#include <QFileInfo>

using namespace std::chrono_literals;

namespace qb::soak {

ThunarActions::ThunarActions(SoakUser &user, const QStringList &folders)
    : m_user(user)
    , m_folders(folders)
{ }

qint64 ThunarActions::start()
{
    m_thunar = m_user.session().start(QStringLiteral("thunar"), {m_folders.first()});
    return m_thunar;
}

// Thunar's folder windows. GTK keeps tiny windows of its own mapped off the screen (for drags
// and the clipboard); they carry Thunar's class but are nothing a user sees or activates.
QStringList ThunarActions::thunarWindows() const
{
    QStringList windows
        = m_user.windowsOf({QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("Thunar")});
    windows.removeIf([&](const QString &window) {
        const auto frame = m_user.frameOf(window);
        return !frame || frame->width() < 100 || frame->height() < 100;
    });
    return windows;
}

// The Thunar window in front after activating one at random; none when Thunar shows none.
std::optional<QRect> ThunarActions::activateThunar()
{
    // With none open, the user opens one first.
    if (thunarWindows().isEmpty())
        openThunarWindow();
    const QStringList windows = thunarWindows();
    if (windows.isEmpty())
        return std::nullopt;
    m_thunarWindow = m_user.anyOf(windows);
    m_user.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_thunarWindow});
    return m_user.frameOf(m_thunarWindow);
}

// Shows `folder` in the Thunar window in front, through its location entry, unless it shows
// it already. The window's title names the folder it shows.
bool ThunarActions::showFolder(const QString &folder)
{
    if (folderShown() == folder)
        return true;
    m_user.keys({QStringLiteral("ctrl+l")});
    m_user.typeText(folder);
    m_user.keys({QStringLiteral("Return")});
    return test::waitUntil([&] { return folderShown() == folder; }, 5s);
}

// The folder of the Thunar window in front named in its title, one of the run's folders;
// empty for a folder outside them.
QString ThunarActions::folderShown() const
{
    const QString title = m_user.windowTitle(m_thunarWindow);
    for (const QString &folder : m_folders)
        if (title.startsWith(QFileInfo(folder).fileName() + QStringLiteral(" - ")))
            return folder;
    return {};
}

// The rows of the Thunar window in front whose file names end with one of `kinds`, their
// frames on the screen, read from its interface tree.
QList<QRect> ThunarActions::thunarFiles(const QStringList &kinds)
{
    const qint64 pid = m_user.xdotool({QStringLiteral("getwindowpid"), m_thunarWindow}).output.trimmed().toLongLong();
    const AXElementRef window = axElement(m_user.elements().application(pid, 3s), ax::focusedWindow).value_or(nullptr);
    QList<QRect> rows;
    if (!window)
        return rows;
    axFind(window, [&](const AXElementRef &element) {
        const QString name = axString(element, ax::title).value_or(QString());
        if (std::none_of(kinds.cbegin(), kinds.cend(), [&](const QString &kind) { return name.endsWith(kind); })
            || !axBool(element, ax::showing).value_or(false))
            return false;
        if (const auto frame = axFrame(element); frame && !frame->isEmpty())
            rows << frame->toRect();
        return false;
    });
    return rows;
}

// The file list of the Thunar window in front, its frame.
std::optional<QRect> ThunarActions::thunarList()
{
    const qint64 pid = m_user.xdotool({QStringLiteral("getwindowpid"), m_thunarWindow}).output.trimmed().toLongLong();
    const AXElementRef window = axElement(m_user.elements().application(pid, 3s), ax::focusedWindow).value_or(nullptr);
    const AXElementRef list = !window ? nullptr : axFindControl(window, [](const AXElementRef &element) {
        const QString role = axString(element, ax::role).value_or(QString());
        return (role == QLatin1String("AXTable") || role == QLatin1String("AXOutline"))
            && axBool(element, ax::showing).value_or(false);
    });
    const auto frame = axFrame(list);
    return frame && !frame->isEmpty() ? std::optional(frame->toRect()) : std::nullopt;
}

// Presses the left button on a picture or PDF in a Thunar window (its folder shown first)
// and moves on until Thunar may take it for a drag; the button stays down. False when no
// such file was there to press.
bool ThunarActions::pressOnThunarFile()
{
    if (!activateThunar())
        return false;
    const bool pictures = m_user.chance(50);
    if (!showFolder(m_user.home() + (pictures ? QStringLiteral("/ảnh") : QStringLiteral("/pdf"))))
        return false;
    const QList<QRect> rows = thunarFiles({pictures ? QStringLiteral(".png") : QStringLiteral(".pdf")});
    if (rows.isEmpty())
        return false;
    const QRect row = m_user.anyOf(rows);
    // On the name, a little past its start, where a press takes the file rather than starts
    // a rubber band.
    m_user.moveTo({row.left() + qMin(40, row.width() / 2), row.center().y()});
    m_user.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    m_user.moveBy({{6, 3}, {6, 3}, {6, 3}, {6, 3}});
    return true;
}

bool ThunarActions::openThunarWindow()
{
    const QString folder = m_user.anyOf(m_folders);
    const qsizetype before = thunarWindows().size();
    if (before == 0 || !m_user.session().isRunning(m_thunar)) {
        if (m_thunar > 0)
            m_user.session().end(m_thunar);
        m_thunar = m_user.session().start(QStringLiteral("thunar"), {folder});
    } else {
        m_user.session().run(QStringLiteral("thunar"), {folder}, 15s); // handed to the running one
    }
    return test::waitUntil([&] { return thunarWindows().size() > before; }, 15s);
}

// One of several windows closed, now and then the last one.
bool ThunarActions::closeThunarWindow()
{
    const qsizetype shown = thunarWindows().size();
    if (shown == 0 || (shown == 1 && !m_user.chance(30)))
        openThunarWindow();
    const qsizetype before = thunarWindows().size();
    if (before == 0 || !activateThunar())
        return false;
    // Ctrl+W closes a tab; a window that has several (see thunarTabs) goes with its last one.
    for (int tab = 0; tab < 4; ++tab) {
        m_user.keys({QStringLiteral("ctrl+w")});
        if (test::waitUntil([&] { return thunarWindows().size() < before; }, 2s))
            return true;
    }
    return false;
}

bool ThunarActions::thunarTabs()
{
    if (!activateThunar())
        return false;
    m_user.keys({QStringLiteral("ctrl+t")});
    m_user.settle(400ms);
    if (m_user.chance(60))
        m_user.keys({QStringLiteral("ctrl+w")});
    else
        m_user.keys({QStringLiteral("ctrl+Page_Up")});
    return true;
}

// Another folder in the front Thunar window: one typed in its location entry, the parent, or
// back. Up from outside the run's folders would climb to the root, and back has nowhere to go
// in a new window, so a folder is typed then; the title names the folder shown.
bool ThunarActions::moveBetweenFolders()
{
    if (!activateThunar())
        return false;
    const QString before = m_user.windowTitle(m_thunarWindow);
    const auto changed = [&](std::chrono::milliseconds time) {
        return test::waitUntil([&] { return m_user.windowTitle(m_thunarWindow) != before; }, time);
    };
    const QString shown = folderShown();
    const int way = shown.isEmpty() ? 0 : m_user.pick(3);
    if (way == 1) {
        m_user.keys({QStringLiteral("alt+Up")});
        return changed(3s);
    }
    if (way == 2) {
        m_user.keys({QStringLiteral("alt+Left")});
        if (changed(1s))
            return true;
    }
    QStringList others = m_folders;
    others.removeAll(shown);
    m_user.keys({QStringLiteral("ctrl+l")});
    m_user.typeText(m_user.anyOf(others));
    m_user.keys({QStringLiteral("Return")});
    return changed(3s);
}

} // namespace qb::soak
