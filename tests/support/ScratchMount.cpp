/*
 * Mounts a tmpfs over a temporary folder, so filling it or making it read-only touches no other
 * disk; remounting and unmounting are tried only if that first mount succeeded.
 */
#include "ScratchMount.h"

#include <QFile>
#include <sys/mount.h>

namespace qb::test {

ScratchMount::ScratchMount(qint64 bytes)
    : m_bytes(bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_mounted = m_dir.isValid()
        && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

ScratchMount::~ScratchMount()
{
    // MNT_DETACH takes the mount off the folder even while a file on it is open. It has to go
    // here, before m_dir is destroyed and removes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString ScratchMount::path(const QString &relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

bool ScratchMount::setReadOnly(bool readOnly)
{
    const QByteArray options = "size=" + QByteArray::number(m_bytes);
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, flags, options.constData()) == 0;
}

QString ScratchMount::fill()
{
    const QString filler = path(QStringLiteral("filler"));
    QFile file(filler);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return filler;
    const QByteArray chunk(4096, 'f');
    // write() alone may only reach QFile's buffer; flush() hands the bytes to the disk, so a full
    // one ends the loop.
    while (file.write(chunk) == chunk.size() && file.flush()) { }
    // Whatever a smaller write still fits.
    while (file.write("f", 1) == 1 && file.flush()) { }
    return filler;
}

} // namespace qb::test
