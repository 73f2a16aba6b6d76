/*
 * Takes two capabilities off the calling thread and puts the saved sets back on destruction, if
 * the drop worked.
 */
#include "FolderModesApply.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace qb::test {

FolderModesApply::FolderModesApply()
{
    if (geteuid() != 0 || syscall(SYS_capget, &m_header, m_saved) != 0)
        return;
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    // Only the effective bits are cleared; the permitted ones stay, which lets the destructor
    // raise them again.
    reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
    m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
}

FolderModesApply::~FolderModesApply()
{
    if (m_dropped)
        syscall(SYS_capset, &m_header, m_saved);
}

} // namespace qb::test
