/*
 * Small helpers for the conversion routes: naming and writing results, testing for folders and
 * asking for an archive's password.
 */
#include "RouteSupport.h"

#include "ArchivePasswordPrompt.h"
#include "Loc.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qb {

QString fileBaseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

ConvertResult<Produced> writeResult(const QString &jobFolder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(jobFolder).filePath(name);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed or short write
    // leaves no partial result at `path`.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return ConvertError{LocalizedText{QStringLiteral("Không ghi được file kết quả")}};
    return Produced{path, name};
}

bool isDirectoryURL(const QString &path)
{
    return QFileInfo(path).isDir();
}

std::optional<QString> askArchivePasswordOnMain(const QString &archive, bool retry)
{
    // The prompt gets the bare file name, without its folders.
    return promptArchivePassword(QFileInfo(archive).fileName(), retry);
}

} // namespace qb
