/*
 * Opens the process's mountinfo file once, at construction, read-only and close-on-exec.
 */
#include "platform/fs/MountTable.h"

#include "platform/fs/FileOps.h"

#include <fcntl.h>

namespace platform {

MountTable::MountTable() noexcept : m_fd(OpenCloexec("/proc/self/mountinfo", O_RDONLY)) {}

} // namespace platform
