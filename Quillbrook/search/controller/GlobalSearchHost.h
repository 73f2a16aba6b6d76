#pragma once

#include "FileItem.h"
#include "SearchScope.h"

#include <QString>

class QObject;

namespace qb {

class SerialQueue;

// What the global search reads and changes of the panel it searches for.
class GlobalSearchHost
{
public:
    virtual ~GlobalSearchHost() = default;

    virtual bool isVisible() const = 0;
    virtual SearchScope scope() const = 0;
    virtual QString query() const = 0;

    virtual void showRows(const FileItems &rows, int selectedIndex) = 0;
    virtual void setLoading(bool loading) = 0;
    virtual void selectionMoved() = 0;
    // Forgets the detail, and the answer of a read already queued.
    virtual void clearDetail() = 0;
    virtual SerialQueue &loadQueue() = 0;
    // What the delayed search lives no longer than.
    virtual QObject *context() = 0;
};

} // namespace qb
