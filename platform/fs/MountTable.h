// The process's table of mounted file systems, watched: a descriptor that
// poll() reports with POLLPRI (and POLLERR) once a file system was mounted
// or unmounted since the poll that last reported it. Nothing logs.
#pragma once

#include "platform/fs/UniqueFd.h"

#include <poll.h>

namespace platform {

class MountTable {
  public:
    // What to poll the descriptor for.
    static constexpr short kChangeEvents = POLLPRI;

    // Opens the table; IsValid() is false when the system refused (errno
    // kept).
    MountTable() noexcept;

    bool IsValid() const noexcept { return m_fd.IsValid(); }
    int Get() const noexcept { return m_fd.Get(); }

  private:
    UniqueFd m_fd;
};

} // namespace platform
