#pragma once

#include <functional>

class QMimeData;

namespace qb {

// Receives files, links, text and images dropped on the status item and gives them to a new
// shelf. Linux tray hosts deliver no drops to tray icons today; this is kept for a host that
// does.
class StatusItemDropTarget final
{
public:
    // Opens a shelf and hands it the dropped data; answers whether the shelf took anything.
    using ShelfOpener = std::function<bool(const QMimeData &data)>;

    static bool statusDropAllowed();
    void setShelfOpener(ShelfOpener opener) { m_opener = std::move(opener); }
    bool dragEntered() const { return statusDropAllowed(); }
    // A drop the shelf took nothing from is refused, not reported as accepted.
    bool performDrop(const QMimeData &data);

private:
    ShelfOpener m_opener;
};

} // namespace qb
