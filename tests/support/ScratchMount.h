#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qb::test {

// A small tmpfs of its own, for tests of a full or read-only disk. Mounting needs the right to
// mount (root in the test machine); where it is missing, isMounted() is false and the test skips.
class ScratchMount final
{
    Q_DISABLE_COPY_MOVE(ScratchMount)
public:
    explicit ScratchMount(qint64 bytes);
    ~ScratchMount();

    bool isMounted() const { return m_mounted; }
    QString path(const QString &relative = {}) const;
    // Remounts read only (or writable again); false when the kernel refuses.
    bool setReadOnly(bool readOnly);
    // Writes one file until the disk refuses more; returns its path.
    QString fill();

private:
    QTemporaryDir m_dir;
    qint64 m_bytes = 0;
    bool m_mounted = false;
};

} // namespace qb::test
