/*
 * Reads a process's memory from /proc and finds its windows through a separate connection to the X
 * server; the process id is all the two halves have in common. The memory totals and the per-file
 * figures come from two reads at slightly different moments, so they need not add up exactly. The
 * window side looks up the root window and the process id atom once, then walks the tree from that
 * root on each search. Failures come back as zeros or empty values, not as errors.
 */
#include "ProgramProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cstdlib>

namespace qb {

MemoryFigures memoryOf(qint64 pid)
{
    MemoryFigures figures;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            // The kernel's kB are 1024 bytes: "VmRSS: 47104 kB" gives 46.0.
            const double mib = fields[1].toDouble() / 1024.0;
            if (fields[0] == "VmRSS:")
                figures.residentMiB = mib;
            else if (fields[0] == "RssAnon:")
                figures.anonymousMiB = mib;
            else if (fields[0] == "RssFile:")
                figures.fileMiB = mib;
        }
    }
    // smaps: each mapping's header line (with its file), then its figures, "Rss:" among them.
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    // Keyed by file name without its folder, so the several mappings of one library add up to one
    // figure.
    QMap<QString, double> byLibrary;
    if (maps.open(QIODevice::ReadOnly)) {
        QString library;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            if (line.startsWith("Rss:")) {
                if (!library.isEmpty())
                    byLibrary[library] += line.mid(4).simplified().split(' ').value(0).toDouble() / 1024.0;
            } else if (line.split(' ').value(0).contains('-')) { // a mapping's header
                // A header starts with an address range such as 7f10-7f20, while the figures'
                // names hold no hyphen. Heap, stack and anonymous mappings have no slash, so their
                // name is empty and their Rss is skipped.
                const qsizetype slash = line.indexOf('/');
                const QString name = slash < 0 ? QString() : QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName();
                library = name;
            }
        }
    }
    QList<std::pair<double, QString>> ordered;
    for (auto it = byLibrary.cbegin(); it != byLibrary.cend(); ++it)
        ordered.append({it.value(), it.key()});
    // The size comes first in each pair, so this puts the largest first.
    std::sort(ordered.begin(), ordered.end(), std::greater<>());
    for (const auto &[mib, name] : ordered) {
        figures.libraries << name;
        figures.libraryMiB << mib;
    }
    return figures;
}

WindowProbe::WindowProbe(const QString &display)
{
    int screen = 0;
    // xcb_connect does not return null on failure, so the error has to be asked for. A display of
    // ":5.1" sets screen to 1.
    m_x = xcb_connect(display.toLatin1().constData(), &screen);
    if (!isReady())
        return;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_x));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&roots);
    m_root = roots.data->root;
    const char name[] = "_NET_WM_PID";
    // The 0 has the server create the atom if no program has used it yet, so the probe can start
    // before the program it watches.
    xcb_intern_atom_reply_t *atom
        = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, sizeof name - 1, name), nullptr);
    m_pidAtom = atom ? atom->atom : 0;
    free(atom);
}

WindowProbe::~WindowProbe()
{
    if (m_x)
        xcb_disconnect(m_x);
}

xcb_window_t WindowProbe::viewableWindow(qint64 pid) const
{
    return isReady() ? viewableIn(m_root, pid) : 0;
}

QSize WindowProbe::size(xcb_window_t window) const
{
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, window), nullptr);
    // A window that has gone gives no reply, and the result is then an invalid size of -1 by -1.
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    free(geometry);
    return size;
}

// Walks only mapped windows: a window is viewable when it and all it sits in are mapped.
xcb_window_t WindowProbe::viewableIn(xcb_window_t window, qint64 pid) const
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_x, xcb_query_tree(m_x, window), nullptr);
    if (!tree)
        return 0;
    // Points into the tree reply, which must stay allocated until the loop is done.
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < count && !found; ++i) {
        xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            m_x, xcb_get_property(m_x, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // The length is checked first, because a window without the property still gets a reply,
        // with no value to read.
        if (property && xcb_get_property_value_length(property) == 4
            && *static_cast<const quint32 *>(xcb_get_property_value(property)) == quint32(pid))
            found = children[i];
        free(property);
        if (!found)
            found = viewableIn(children[i], pid);
    }
    free(tree);
    return found;
}

} // namespace qb
