#pragma once

#include "MergeSource.h"

#include <QList>
#include <QSizeF>
#include <functional>

namespace qb {

// The merged document of `slotList`: a copy of each slot's source page turned by the slot's
// rotation, and an empty page for each blank slot. Slots whose source or page is gone are left
// out. The inputs are not changed. Safe on a worker thread while the GUI thread uses the
// sources. When `stopped` answers true between two pages, the build ends with a null document.
PdfDocument buildMergedDocument(const QList<MergeSource> &sources, const QList<MergePage> &slotList,
                                const std::function<bool()> &stopped = {});

// The size of a blank page placed after `placed` pages: the media box of the nearest real page
// among the first `placed` slots, looking backwards, or 595 x 842 when there is none.
QSizeF blankPageSize(int placed, const QList<MergeSource> &sources, const QList<MergePage> &slotList);

} // namespace qb
