// While one lives, this process opens no new descriptor (EMFILE), as when
// other work holds every descriptor the program may have: the soft limit is
// lowered to the lowest descriptor free when it starts.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

class DescriptorsUsedUp {
  public:
    DescriptorsUsedUp() {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree < 0)
            return;
        close(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        m_lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorsUsedUp() {
        if (m_lowered)
            setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    // False when the limit could not be lowered.
    bool Holds() const { return m_lowered; }

  private:
    rlimit m_saved{};
    bool m_lowered = false;
};

} // namespace testsupport
