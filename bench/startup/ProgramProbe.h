#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <xcb/xcb.h>

namespace qb {

// What the kernel says the program holds: resident memory by kind, and the files it has mapped
// (shared libraries, fonts, caches).
struct MemoryFigures {
    double residentMiB = 0;
    double anonymousMiB = 0;
    double fileMiB = 0;
    QStringList libraries; // names of the mapped files, most resident first
    QList<double> libraryMiB; // resident of each of them
};

MemoryFigures memoryOf(qint64 pid);

// Watches an X server for a process's windows: whether one of them is viewable (mapped, and every
// window it sits in mapped too), as a tray icon is once the tray host has embedded it.
class WindowProbe final
{
public:
    explicit WindowProbe(const QString &display);
    ~WindowProbe();
    bool isReady() const { return m_x && !xcb_connection_has_error(m_x); }
    // One viewable window of the process, or none (0).
    xcb_window_t viewableWindow(qint64 pid) const;
    QSize size(xcb_window_t window) const;

private:
    xcb_window_t viewableIn(xcb_window_t window, qint64 pid) const;
    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
};

} // namespace qb
