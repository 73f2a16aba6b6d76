#pragma once

#include <QStringList>

namespace qb {

// A kernel rule set (Landlock) that lets a process change files only below some folders;
// reading stays allowed everywhere. It is built in the parent and applied by the child just
// before it runs its program, so the program and everything it starts keep the limit.
class WriteConfinement final
{
    Q_DISABLE_COPY_MOVE(WriteConfinement)
public:
    // Nothing is confined when `writableFolders` is empty or the kernel offers no Landlock.
    explicit WriteConfinement(const QStringList &writableFolders);
    ~WriteConfinement();

    // Whether this kernel can confine writes at all.
    static bool isAvailable();

    // The rule set's descriptor, or -1 when nothing is confined.
    int descriptor() const { return m_ruleset; }
    // The system's reason when the folders were given but could not be confined.
    int error() const { return m_error; }

private:
    int m_ruleset = -1;
    int m_error = 0;
};

// Applies a rule set in the child between fork and exec (async-signal-safe); 0 or an errno.
int applyWriteConfinement(int ruleset);

} // namespace qb
