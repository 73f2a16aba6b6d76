#pragma once

#include "UniqueFd.h"

#include <QString>

namespace qb {

// The folder where shelves keep the files they write (dropped text, images, links, promised
// files, ZIP staging). Each running program has its own folder "<pid>-<UUID>" under
// $XDG_CACHE_HOME/Quillbrook/DropShelf and holds an flock on "<folder>.lock" while it lives, so
// clearing out at launch removes only the folders of programs that no longer run.
class ShelfCache final
{
    Q_DISABLE_COPY_MOVE(ShelfCache)
public:
    ShelfCache() = default;
    ~ShelfCache() = default;

    static QString root(); // $XDG_CACHE_HOME/Quillbrook/DropShelf

    // Takes a new folder of this program's own and removes every folder whose program is gone.
    void open();
    // Removes this program's folder and its lock (at quit).
    void close();
    // This program's folder, made on demand; empty when it cannot be made.
    QString folder();

private:
    static void removeAbandoned(const QString &keep);

    QString m_folder;
    UniqueFd m_lock;
};

} // namespace qb
