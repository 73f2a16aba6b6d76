#pragma once

#include "ArchiveFormat.h"

#include <QList>
#include <QPoint>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class DonutModel;

// What a drop on the ring hands back: a conversion segment's index, or the compression dialog
// with a format of the outer ring (none from the compress segment).
struct DonutDropActions {
    std::function<void(int index, const QList<QUrl> &urls)> drop;
    std::function<void(std::optional<ArchiveFormat> format, const QList<QUrl> &urls)> compress;
};

// The ring's floating window as the controller sees it; the views library supplies it.
class DonutPanelWindow
{
public:
    virtual ~DonutPanelWindow() = default;
    // Centred on a screen point (kept on that screen), in front of every program, without
    // taking the keyboard or activating this one.
    virtual void showCentredAt(QPoint point) = 0;
    virtual void orderOut() = 0;
};

using DonutPanelFactory = std::function<std::unique_ptr<DonutPanelWindow>(DonutModel &model, DonutDropActions actions)>;

} // namespace qb
