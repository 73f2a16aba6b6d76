#pragma once

namespace qb {

// File systems the kernel makes up on the fly (processes, devices, control groups, tracing, …):
// they hold no user files and some are endless, so no walk or watch descends into them, wherever
// they are mounted. Decided by the type the kernel reports for the file system, never by path.
// devtmpfs reports the type of tmpfs and cannot be told from it this way.
bool isPseudoFileSystemType(long type);
// For an open folder; false when the type cannot be read.
bool isPseudoFileSystem(int folderDescriptor);

} // namespace qb
