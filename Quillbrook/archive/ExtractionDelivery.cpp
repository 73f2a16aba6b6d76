/*
 * Decides whether an unpacked tree may leave the job's folder and words what the user is told
 * about it. Empty files standing in for special entries are removed first; their names then go
 * into the comparison with the zip's promised entries, so they are not reported as missing as
 * well. Both steps look names up in the same record of the tree walk. deliverChecked comes last:
 * it refuses the whole tree for one bad finding, otherwise adds the notes and moves the output.
 */
#include "ExtractionDelivery.h"

#include "ArchiveEntryNames.h"
#include "ArchiveFormat.h"
#include "ArchiveTree.h"
#include "ExtractionJob.h"
#include "Loc.h"
#include "RawNames.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qb::ArchiveCompressor {
namespace {

// One sentence for the entries that did not arrive: the first few named, the rest counted.
QList<LiveText> missingNotes(const QStringList &missing)
{
    constexpr int named = 5;
    QList<LiveText> notes;
    for (const QString &name : missing.mid(0, named))
        notes.append(LocalizedText{QStringLiteral("Không nhận được mục có trong danh sách của file nén: %@"),
                                   {displayName(name)}});
    // With seven missing entries, five get a note of their own and a sixth note counts the other
    // 2.
    if (missing.size() > named) {
        const qsizetype more = missing.size() - named;
        notes.append(LocalizedText{QStringLiteral("Và %@ mục khác trong danh sách của file nén cũng không nhận được"),
                                   {QString::number(more)},
                                   more});
    }
    return notes;
}

// A listed name as the tree check records it: "./a//b/" is "a/b".
QByteArray treePath(const QByteArray &name)
{
    // Most names need no change and are returned without being split. A ".." part is kept, and "."
    // or "./" comes out empty.
    const bool plain = !name.startsWith("./") && !name.endsWith('/') && !name.contains("//")
        && !name.contains("/./") && !name.endsWith("/.") && name != ".";
    if (plain)
        return name;
    QList<QByteArray> parts;
    for (const QByteArray &part : name.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    return parts.join('/');
}

QByteArray withoutDotSlash(QByteArray name)
{
    // Repeated prefixes go too, so "././a" gives "a"; a "./" further inside the name stays.
    while (name.startsWith("./"))
        name.remove(0, 2);
    return name;
}

enum class Presence { absent, emptyFile, other };

// Whether a listed name is in the unpacked tree, and as what.
Presence lookUp(const QByteArray &root, const TreeNames &found, const QByteArray &name)
{
    const QByteArray path = treePath(name);
    // The name means the output folder itself, which is not an entry that could arrive.
    if (path.isEmpty())
        return Presence::absent;
    if (found.present.contains(path))
        return found.emptyFiles.contains(path) ? Presence::emptyFile : Presence::other;
    // Not met on the walk, which follows no link: the system's own lookup settles it.
    struct stat st { };
    if (lstat((root + name).constData(), &st) != 0)
        return Presence::absent;
    return S_ISREG(st.st_mode) && st.st_size == 0 ? Presence::emptyFile : Presence::other;
}

} // namespace

ArchiveError cannotExtract(const QString &name)
{
    // The lambda holds its own copy of the name and translates the sentence when it runs, not when
    // the error is made.
    return ArchiveError::message(LiveText([name = displayName(name)] {
        return localized(QStringLiteral("Không giải nén được file")) + QStringLiteral(": ") + name;
    }));
}

ArchiveError unsafeName(const QString &name)
{
    return ArchiveError::message(
        LocalizedText{QStringLiteral("File nén có mục ghi ra ngoài thư mục giải nén, nên không được giải nén: %@"),
                      {displayName(name)}});
}

QStringList dropSpecialStandIns(const ExtractionJob &job, const QString &archive, const EntryListing &listing,
                                const TreeNames &found)
{
    const QByteArray root = bytesOfName(job.output()) + '/';
    QList<QByteArray> empty;
    // Without a narrowed list of possibly special names, each listed name is a candidate.
    for (const QByteArray &name : listing.maySpecial.value_or(listing.names)) {
        if (lookUp(root, found, name) == Presence::emptyFile)
            empty.append(name);
    }
    QStringList dropped;
    // Genuine empty files are candidates too, so the archive has to be asked which are special;
    // with no candidate that run is spared.
    if (empty.isEmpty())
        return dropped;
    for (const QByteArray &name : specialEntriesWithBsdtar(SystemTools::bsdtar(), archive, empty, job.limits())) {
        // A name is reported as dropped only once its file is really gone. unlink() removes a link
        // itself, not its target.
        if (unlink((root + name).constData()) == 0)
            dropped.append(nameFromBytes(name));
    }
    return dropped;
}

QStringList missingPromised(const ExtractionJob &job, const std::optional<QList<ZipEntry>> &promised,
                            const QStringList &dropped, const TreeNames &found)
{
    QStringList missing;
    if (!promised)
        return missing;
    const QByteArray root = bytesOfName(job.output()) + '/';
    for (const ZipEntry &entry : *promised) {
        const QByteArray name = withoutDotSlash(entry.name);
        // Pure ASCII reads the same in the usual zip code pages, so it can be compared without the
        // UTF-8 flag. The cast matters where char is signed: byte 0xC3 would be negative there and
        // pass as below 0x80.
        const bool plain
            = entry.utf8 || std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
        if (name.isEmpty() || name.endsWith('/') || !plain || !isValidUtf8(name))
            continue;
        // The entry arrives under its name, or under the Unicode spelling of it a tool wrote instead.
        const auto arrived = [&](const QByteArray &candidate) {
            // An empty candidate or a folder counts as arrived, because a spelling such as "./"
            // shrinks to nothing and has no file to look for.
            return candidate.isEmpty() || candidate.endsWith('/')
                || (!dropped.isEmpty() && dropped.contains(nameFromBytes(candidate)))
                || lookUp(root, found, candidate) != Presence::absent;
        };
        if (arrived(name))
            continue;
        QByteArray shown = name;
        bool spelled = false;
        for (const QByteArray &spelling : entry.spellings) {
            if (!isValidUtf8(spelling))
                continue;
            // Ends as the last valid spelling, so a missing entry is reported in that form rather
            // than under its raw name. Once one spelling has arrived, the rest are no longer
            // looked up.
            shown = withoutDotSlash(spelling);
            spelled = spelled || arrived(shown);
        }
        // Several entries with the same name are reported once.
        if (!spelled && !missing.contains(nameFromBytes(shown)))
            missing.append(nameFromBytes(shown));
    }
    return missing;
}

ArchiveStatus deliver(const ExtractionJob &job, const QString &destination, bool sweep, QStringList dropped,
                      const QStringList &missing)
{
    return deliverChecked(job, destination, checkTree(job.output(), sweep), std::move(dropped), missing);
}

ArchiveStatus deliverChecked(const ExtractionJob &job, const QString &destination, const TreeCheck &check,
                             QStringList dropped, const QStringList &missing)
{
    // These refusals come before any note or move, so one bad entry keeps the whole archive out of
    // the destination. Missing entries do not refuse it; they just add notes.
    if (check.unsafeName)
        return unsafeName(*check.unsafeName);
    if (check.unreadable)
        return cannotExtract(*check.unreadable);
    if (check.outwardLink)
        return cannotExtract(*check.outwardLink);
    // A null list means the caller wants no notes. They are added before the move, so they remain
    // even if the move fails.
    if (QList<LiveText> *notes = job.settings().notes) {
        notes->append(missingNotes(missing));
        for (const QString &name : dropped + check.droppedSpecial) {
            notes->append(LocalizedText{QStringLiteral("Đã bỏ qua tệp đặc biệt (thiết bị, FIFO hoặc socket): %@"),
                                        {displayName(name)}});
        }
        for (const QString &name : check.clearedSetId) {
            notes->append(
                LocalizedText{QStringLiteral("Đã bỏ quyền set-uid/set-gid của tệp: %@"), {displayName(name)}});
        }
    }
    return moveContents(job.output(), destination);
}

} // namespace qb::ArchiveCompressor
