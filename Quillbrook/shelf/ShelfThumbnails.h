#pragma once

#include "ShelfItem.h"

#include <QHash>
#include <QImage>
#include <QList>

namespace qb {

class CancelToken;

namespace ShelfThumbnails {

inline constexpr int kLimit = 40; // entries past the 40th get none
inline constexpr int kLargeCount = 3; // the first three are drawn large
inline constexpr int kLargeSide = 112;
inline constexpr int kSmallSide = 72;

struct Request {
    QUuid id;
    QString path;
    int side = 0; // points
    bool operator==(const Request &) const = default;
};

// The thumbnails to ask for now: each of the first 40 entries whose side for its place
// (112 for the first three, 72 after) is larger than any asked for before. Records the sides
// in `requested` before anything is drawn, so a second call while drawing asks nothing again.
QList<Request> requests(const QList<ShelfItem> &items, QHash<QUuid, int> &requested);

// The main screen's device pixel ratio, or 2 without a screen.
double scale();

// A square-bounded picture of the file `pixels` on its longer side: images read through Qt,
// PDFs their first page through the PDF layer; null for anything else (the view shows the file's
// icon) and for what cannot be read. A PDF page is drawn by a page helper within its time limit,
// and `cancel` ends it at once. Any thread.
QImage draw(const QString &path, int pixels, CancelToken *cancel = nullptr);

} // namespace ShelfThumbnails
} // namespace qb
