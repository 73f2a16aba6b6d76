#pragma once

#include "DesktopAvailability.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace qb {

// What drag and drop between programs is doing, for gestures made while dragging. Never waits on
// the dragging program: the dragged URLs are fetched when the drag starts and kept.
class DragProbe
{
public:
    virtual ~DragProbe() = default;
    virtual DesktopAvailability availability() const = 0;
    // Grows by one each time a program starts a drag. Counting starts at the first call of any of
    // these; any thread.
    virtual quint64 changeCount() = 0;
    // A drag is under way now.
    virtual bool dragInProgress() = 0;
    // The local files the current drag carries, in its order; empty while they are not known yet,
    // when it carries none, or when no drag is under way.
    virtual QList<QUrl> fileUrls() = 0;
};

// The local-file URLs of a text/uri-list body (RFC 2483): comments and other schemes dropped.
QList<QUrl> fileUrlsFromUriList(const QByteArray &body);

DragProbe &dragProbe();

} // namespace qb
