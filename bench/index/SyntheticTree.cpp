/*
 * Builds repeatable benchmark data from seeded random names, as index rows in memory or as empty
 * files on disk, and condenses measured times into three figures. Both builders draw each entry's
 * parent from a growing list of folders, so a folder is listed before anything inside it. Each
 * draw advances the generator, so adding or dropping one changes the names and tree that follow.
 */
#include "SyntheticTree.h"

#include "SearchKey.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::bench {
namespace {
const char *const kWords[] = {"báo",   "cáo",     "tài",     "liệu", "hợp", "đồng",    "report", "invoice", "draft",
                              "final", "photo",   "ảnh",     "thư",  "mục", "project", "notes",  "budget",  "kế",
                              "hoạch", "summary", "meeting", "biên", "bản", "data",    "backup", "scan"};
const char *const kExtensions[] = {"pdf", "docx", "xlsx", "jpg", "png", "txt", "md", "zip", "mp4", "cpp"};
} // namespace

QString NameMaker::words(int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(kWords[pick(int(std::size(kWords)))]);
    // Drawn once per call, so one separator joins all the words.
    return parts.join(pick(2) ? QLatin1Char(' ') : QLatin1Char('_'));
}

QString NameMaker::fileName()
{
    return words(1 + pick(3)) + QString::number(pick(1000)) + QLatin1Char('.')
        + QLatin1String(kExtensions[pick(int(std::size(kExtensions)))]);
}

QString NameMaker::folderName()
{
    return words(1 + pick(2)) + QLatin1Char(' ') + QString::number(pick(100));
}

QList<IndexDatabase::Row> syntheticRows(int count)
{
    NameMaker names;
    QList<IndexDatabase::Row> rows;
    rows.reserve(count);
    QStringList folders{QStringLiteral("/bench")};
    int made = 0;
    while (made < count) {
        const QString parent = folders[names.pick(int(folders.size()))];
        // Needs a 1 in 40 draw and a parent with at most four slashes: "/bench/a/b/c" (4) may get
        // a folder, "/bench/a/b/c/d" (5) gets files only.
        const bool folder = names.pick(40) == 0 && parent.count(QLatin1Char('/')) < 5;
        // The row number in base 36 keeps file names distinct, as no extension is the beginning of
        // another.
        const QString name = (folder ? names.folderName() : names.fileName()) + QString::number(made, 36);
        const QString path = parent + QLatin1Char('/') + name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        rows.append({path, name, foldSearchKey(name), parent, folder || dot < 0 ? QString() : name.mid(dot + 1), folder,
                     1.7e9 + made});
        if (folder)
            folders << path;
        ++made;
    }
    return rows;
}

QStringList makeTree(const QString &root, int files)
{
    // Planned first, then made one folder at a time through its descriptor.
    NameMaker names(11);
    // These three lists share one index per folder and must grow together.
    QStringList folders{root};
    QList<int> depths{0};
    QList<QList<QByteArray>> filesIn{{}};
    int planned = 0;
    int serial = 0;
    while (planned < files) {
        const int at = names.pick(int(folders.size()));
        // Folders do not count towards `files`, while in syntheticRows they take a row.
        if (names.pick(50) == 0 && depths[at] < 5) {
            folders << folders[at] + QLatin1Char('/') + names.folderName() + QString::number(serial++, 36);
            depths << depths[at] + 1;
            filesIn.append(QList<QByteArray>());
            continue;
        }
        filesIn[at].append((names.fileName() + QString::number(serial++, 36)).toUtf8());
        ++planned;
    }
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QByteArray path = QFile::encodeName(folders[i]);
        // The root must exist already; parents come first in the list, so a plain mkdir is enough.
        if (i > 0)
            ::mkdir(path.constData(), 0755);
        const int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const QByteArray &name : std::as_const(filesIn[i])) {
            const int fd = ::openat(dir, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        ::close(dir);
    }
    return folders;
}

Latency summarize(QList<double> millis)
{
    // constLast() needs a value, so an empty list gives zeros.
    if (millis.isEmpty())
        return {};
    std::sort(millis.begin(), millis.end());
    // Truncates q × size to an index: of 10 sorted values the median is index 5 and p95 index 9
    // (from 9.5), here also the maximum.
    const auto at
        = [&](double q) { return millis[std::min<qsizetype>(millis.size() - 1, qsizetype(q * millis.size()))]; };
    return {at(0.5), at(0.95), millis.constLast()};
}

} // namespace qb::bench
