#pragma once

#include <QtGlobal>

#include <linux/capability.h>

namespace qb::test {

// Root reads and enters folders whatever their mode. While this lives, the calling thread (and
// the threads it starts) lose that power, so a folder of mode 0000 stops them as it stops any
// other owner.
class FolderModesApply final
{
public:
    FolderModesApply();
    ~FolderModesApply();
    Q_DISABLE_COPY_MOVE(FolderModesApply)

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

} // namespace qb::test
