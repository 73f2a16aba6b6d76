#pragma once

#include "EngineSet.h"
#include "ShelfItem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The file work of the shelf's copy, move and ZIP actions. Every function here blocks while it
// works: call them from worker threads. They touch no model.
namespace qb::ShelfJobs {

struct TransferResult {
    QList<QPair<QUuid, QString>> done; // (entry, new path) for each success, in entry order
    int failures = 0;
};

// Copies or moves each source into `folder` under a free name (taking earlier items of the same
// job into account), never replacing anything. A folder copied or moved into itself or one of
// its own subfolders is refused and counts as a failure; no failure stops the job.
TransferResult transfer(const QList<QPair<QUuid, QString>> &sources, const QString &folder, bool move);

// The folder a ZIP goes to: the one holding every item when they share it and none is
// temporary, otherwise the desktop folder.
QString zipDestination(const QList<ShelfItem> &items, const QString &desktop);
// One item: its name without extension (a folder keeps its name); several: "Lưu trữ".
QString zipBaseName(const QList<ShelfItem> &items);

struct ZipRequest {
    QStringList sources;
    QString destination;
    QString baseName;
    QString desktop;
    QString staging; // a folder of the program's own to stage in ("zip-<UUID>" is made inside)
    EngineSet engines;
};

// Makes "<base>.zip" under a free name in the destination, or once more on the desktop when
// that fails; several sources are packed inside one folder named like the archive. Gives the
// archive's path, or nothing when both tries failed. Nothing partial is left behind.
std::optional<QString> makeZipAt(const ZipRequest &request);
// One try into `archive` (a free path); false on any failure.
bool makeZip(const ZipRequest &request, const QString &archive);

} // namespace qb::ShelfJobs
