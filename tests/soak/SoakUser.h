#pragma once

#include "AXElement.h"
#include "AtspiElements.h"
#include "DesktopSession.h"

#include <QList>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace qb::soak {

// What a user has at hand in the session: keys, typing, a pointer moved in small steps and its
// buttons, the tray icon's menu, and eyes for the program's windows and elements. Its random
// picks come from one seeded source, so a run with the same seed does the same things.
class SoakUser
{
public:
    SoakUser(test::DesktopSession &session, quint32 seed);

    test::DesktopSession &session() const { return m_session; }
    AtspiElements &elements() { return m_elements; }
    QString home() const { return m_session.home(); }
    qint64 program() const { return m_program; }
    void setProgram(qint64 pid) { m_program = pid; }

    int pick(int count) { return int(m_random.bounded(quint32(count))); }
    bool chance(int percent) { return pick(100) < percent; }
    template<typename T> const T &anyOf(const QList<T> &list) { return list.at(pick(int(list.size()))); }

    ProcessResult xdotool(const QStringList &arguments) const;
    void keys(const QStringList &names) const;
    void typeText(const QString &text);
    QPoint pointer() const;
    void moveBy(const QList<QPoint> &steps, std::chrono::milliseconds pause = std::chrono::milliseconds(8)) const;
    void moveTo(QPoint target) const;
    void clickAt(QPoint point, int button = 1) const;
    void settle(std::chrono::milliseconds time) const;
    QStringList pressedKeys() const;

    QStringList windowsOf(const QStringList &search) const;
    std::optional<QRect> frameOf(const QString &window) const;
    QString windowTitle(const QString &window) const;

    std::optional<QRect> trayIcon() const;
    QList<QRect> programFrames() const;
    std::optional<QRect> newProgramWindow(const QList<QRect> &before) const;
    std::optional<QRect> programElement(const std::function<bool(const AXElementRef &)> &match);
    std::optional<QRect> programElementNamed(const QStringList &names);
    std::optional<QRect> programWindowShows(const QList<QRect> &before, std::chrono::milliseconds time);
    bool programWindowTitled(const QString &titles, std::chrono::milliseconds time);
    bool chooseFromTrayMenu(int moves, const QString &titles);
    void closeProgramWindow(const QString &titles);
    void typeIntoFileDialog(const QString &path, const QString &dialogTitles);

private:
    void giveKeysTo(const QString &text);

    test::DesktopSession &m_session;
    QRandomGenerator m_random;
    qint64 m_program = -1;
    QSet<char32_t> m_keyed; // letters beyond ASCII given a key of their own
    AtspiElements m_elements;
};

} // namespace qb::soak
